import { normalizeError } from '../../backend';
import type { InstallerStore } from '../InstallerStore';
import { isDownloadActive } from '../rules';
import { idleDownload } from '../types';

const ignore = () => undefined;

export function home(s: InstallerStore, hard: boolean): void {
  const st = s.getSnapshot();
  if (!st.ready) return;
  s.expectedUpdate = undefined;
  if (st.localPackage !== null) void s.call('clear_local_msix').catch(ignore);
  if (hard) {
    // The installation changed under us: forget what we knew and look again.
    s.updateRequest += 1;
    s.patch({ pending: null, update: { status: 'idle' }, app: st.app ? { ...st.app, registered_version: null } : null });
  } else if (st.download.status !== 'idle' || st.mode !== 'guided' || st.screen.step === 'error') {
    void s.tools({ action: 'overview' }).catch(ignore);
  }
  s.patch({ launchStatus: 'idle', mode: 'guided', targetArch: undefined, download: idleDownload, verified: null, localPackage: null });
  s.show({ step: 'welcome' });
  if (hard || !s.getSnapshot().app?.skip_check) void s.checkUpdate(!hard);
}

export function back(s: InstallerStore): void {
  const st = s.getSnapshot();
  const screen = st.screen;
  if (screen.step === 'environment' || screen.step === 'error' || screen.step === 'uninstalled') {
    s.home();
  } else if (screen.step === 'download' && !isDownloadActive(st.download)) {
    void s.checkEnvironment();
  } else if (screen.step === 'verify' && !screen.checking) {
    if (st.localPackage === null) s.show({ step: 'download' });
    else s.home();
  }
}

export async function launch(s: InstallerStore): Promise<void> {
  const st = s.getSnapshot();
  const screen = st.screen;
  if (st.launchStatus === 'pending' || st.app?.cross_account_admin || st.app?.auto_update_running) return;
  if (!(screen.step === 'welcome' || (screen.step === 'complete' && !screen.provisionedOnly))) return;
  s.patch({ launchStatus: 'pending', launchCode: undefined, notice: null });
  try {
    await s.call('launch_app');
    s.patch({ launchStatus: 'confirmed' });
    const now = s.getSnapshot().screen;
    if (now.step === 'complete' && now.warnings.length === 0) await s.exit();
  } catch (error) {
    const failure = normalizeError(error);
    s.patch({ launchStatus: 'failed', launchCode: failure.code });
    s.notify('error', failure.message);
  }
}

// A browser tab cannot end the process; the demonstration starts over instead.
export async function exit(s: InstallerStore): Promise<void> {
  if (s.demo) {
    s.home();
    return;
  }
  try {
    await s.call('exit_app');
  } catch (error) {
    s.reportError(error);
  }
}
