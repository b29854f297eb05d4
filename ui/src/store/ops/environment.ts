import { normalizeError, type Arch, type EnvCheck, type FlowMode } from '../../backend';
import type { InstallerStore } from '../InstallerStore';
import { isEnvironmentPassable } from '../rules';
import type { EnvironmentScreen } from '../types';

export async function begin(s: InstallerStore, mode: FlowMode, arch: Arch | undefined, resume: boolean): Promise<void> {
  const st = s.getSnapshot();
  if (st.screen.step !== 'welcome' || !st.ready || st.app?.auto_update_running) return;
  if (s.selectingLocal || st.launchStatus === 'pending') return;
  // A borrowed administrator account can only provision, which always asks first.
  const flowMode = mode === 'quick' && st.app?.cross_account_admin ? 'guided' : mode;
  s.patch({ launchStatus: 'idle', mode: flowMode, targetArch: flowMode === 'download' ? arch : undefined });
  await s.checkEnvironment(false, resume || flowMode !== 'guided');
}

export async function resumeTask(s: InstallerStore): Promise<void> {
  const pending = s.getSnapshot().pending;
  if (!pending) return;
  if (pending.mode === 'download') await s.begin('download', pending.arch === 'arm64' ? 'arm64' : 'x64', true);
  else await s.begin('guided', undefined, true);
}

export async function checkEnvironment(s: InstallerStore, keepNotice: boolean, advance: boolean): Promise<void> {
  const st = s.getSnapshot();
  if (!st.ready || st.app?.auto_update_running) return;
  if (st.localPackage !== null) {
    s.patch({ localPackage: null, verified: null });
    void s.call('clear_local_msix').catch(() => undefined);
  }
  const checking: EnvironmentScreen = { step: 'environment', checks: null };
  s.show(checking, keepNotice);
  let checks: EnvCheck[];
  try {
    checks = await s.call<EnvCheck[]>('check_env', { downloadOnly: st.mode === 'download', arch: st.targetArch });
  } catch (error) {
    if (s.getSnapshot().screen === checking) s.show({ step: 'environment', checks: null, error: normalizeError(error) }, keepNotice);
    return;
  }
  if (s.getSnapshot().screen !== checking) return;
  const checked: EnvironmentScreen = { step: 'environment', checks };
  s.show(checked, keepNotice);
  if (advance && isEnvironmentPassable(checked)) {
    s.enterDownload();
  } else if (checks.some((check) => check.id === 'disk' && check.status === 'fail')) {
    await offerAlternativeFolder(s, checked);
  }
}

// A full disk is worth a suggestion: the overview names a folder on another drive.
async function offerAlternativeFolder(s: InstallerStore, checked: EnvironmentScreen): Promise<void> {
  const overview = await s.tools({ action: 'overview' }).catch(() => null);
  const suggestion = (overview as { suggestion?: unknown } | null)?.suggestion;
  if (s.getSnapshot().screen !== checked || typeof suggestion !== 'string' || suggestion === '') return;
  s.show({ ...checked, suggestion }, true);
}

export function enterDownload(s: InstallerStore): void {
  if (!isEnvironmentPassable(s.getSnapshot().screen)) return;
  s.show({ step: 'download' });
  // A paused or complete transfer stays for the user to resume or verify.
  if (s.getSnapshot().download.status === 'idle') void s.startDownload();
}
