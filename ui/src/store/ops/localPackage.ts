import { normalizeError, type FileDropNotice, type VerifiedPackage } from '../../backend';
import type { InstallerStore } from '../InstallerStore';
import { packageRejectCodes } from '../rules';
import { idleDownload, type VerifyScreen } from '../types';

export function canAcceptLocalPackage(s: InstallerStore): boolean {
  const st = s.getSnapshot();
  if (s.selectingLocal || !st.ready || st.app?.auto_update_running || st.launchStatus === 'pending') return false;
  const screen = st.screen;
  if (screen.step === 'welcome') return true;
  if (screen.step === 'verify') return !screen.checking && st.localPackage !== null;
  if (screen.step === 'error') return screen.source !== 'uninstall' && st.localPackage !== null;
  return false;
}

export async function selectAndVerifyLocalPackage(s: InstallerStore, path?: string): Promise<void> {
  if (!s.canAcceptLocalPackage()) return;
  const origin = s.getSnapshot().screen;
  s.selectingLocal = true;
  try {
    const accepted = path === undefined ? await s.call<string | null>('pick_local_msix') : await s.call<string>('set_local_msix', { path });
    if (accepted === null) return;
    // The user moved on while the dialog was open: release the file again.
    if (s.getSnapshot().screen !== origin) {
      await s.call('clear_local_msix').catch(() => undefined);
      return;
    }
    await s.verifyLocalPackage(accepted);
  } catch (error) {
    if (s.getSnapshot().screen === origin) s.reportError(error);
  } finally {
    s.selectingLocal = false;
  }
}

export async function verifyLocalPackage(s: InstallerStore, path: string): Promise<void> {
  s.expectedUpdate = undefined;
  s.patch({ mode: 'guided', targetArch: undefined, localPackage: path, verified: null, download: idleDownload });
  const checking: VerifyScreen = { step: 'verify', checking: true };
  s.show(checking);
  let verified: VerifiedPackage;
  try {
    // The back end verifies the file it holds as the chosen package.
    verified = await s.call<VerifiedPackage>('verify_package', {});
  } catch (error) {
    if (s.getSnapshot().screen !== checking) return;
    const failure = normalizeError(error, 'VERIFY_FAILED');
    if (packageRejectCodes.includes(failure.code)) s.fail(failure, 'verify', () => s.pickLocalPackage(), 'VERIFY_FAILED', 'repick');
    else s.fail(failure, 'verify', () => s.selectAndVerifyLocalPackage(path), 'VERIFY_FAILED', 'reverify');
    return;
  }
  if (s.getSnapshot().screen !== checking) return;
  s.patch({ verified });
  s.show({ step: 'verify', checking: false });
}

export function onFileDrop(s: InstallerStore, notice: FileDropNotice): void {
  const dragging = s.getSnapshot().draggingFile;
  if (notice.type === 'leave' || !s.canAcceptLocalPackage()) {
    if (dragging) s.patch({ draggingFile: false });
    return;
  }
  if (notice.type === 'over') {
    if (!dragging) s.patch({ draggingFile: true });
    return;
  }
  if (dragging) s.patch({ draggingFile: false });
  const paths = notice.paths ?? [];
  const chosen = paths.find((path) => path.trim().toLowerCase().endsWith('.msix'));
  if (chosen !== undefined) void s.selectAndVerifyLocalPackage(chosen);
  else if (paths.length > 0) s.notify('error', s.strings.drop.invalidFile);
}
