import { normalizeError } from '../../backend';
import type { InstallerStore } from '../InstallerStore';
import type { UninstallScreen } from '../types';

export async function uninstall(s: InstallerStore, removeData: boolean): Promise<void> {
  if (s.getSnapshot().screen.step === 'uninstall') return;
  s.patch({ launchStatus: 'idle', launchCode: undefined });
  s.show({ step: 'uninstall', text: s.strings.uninstallScreen.uninstallingText, removeData, elevation: null });
  let warnings: string[];
  try {
    warnings = await s.call<string[]>('uninstall_package_cmd', { removeData });
  } catch (error) {
    const screen = s.getSnapshot().screen;
    if (screen.step !== 'uninstall') return;
    const failure = normalizeError(error, 'UNINSTALL_FAILED');
    if (failure.code === 'NEED_ELEVATION') s.show({ ...screen, elevation: 'needed' }, true);
    else s.uninstallFailed(failure);
    return;
  }
  if (s.getSnapshot().screen.step !== 'uninstall') return;
  s.updateRequest += 1;
  const app = s.getSnapshot().app;
  s.patch({ update: { status: 'idle' }, app: app ? { ...app, registered_version: null } : null });
  s.show({ step: 'uninstalled', warnings: warnings.map(String), removeData });
}

// No retry from here: the user reviews the uninstall options in the settings dialog.
export function uninstallFailed(s: InstallerStore, error: unknown): void {
  s.show({ step: 'error', source: 'uninstall', error: normalizeError(error, 'UNINSTALL_FAILED'), recovery: 'reconfirm' });
}

export function onUninstallProgress(s: InstallerStore, payload: unknown): void {
  const screen = s.getSnapshot().screen;
  if (screen.step !== 'uninstall') return;
  const next: UninstallScreen = { ...screen, text: String((payload as { text?: unknown })?.text ?? '') };
  s.show(next, true);
}
