import { normalizeError, type SelfUpdateStatus, type UpdateStatus } from '../../backend';
import type { InstallerStore } from '../InstallerStore';

function withRegisteredVersion(s: InstallerStore, version: string | null) {
  const app = s.getSnapshot().app;
  return app ? { ...app, registered_version: version } : null;
}

// A cached check may supersede a running one (its answer is dropped by the counter); a fresh
// one is refused while any check runs.
export async function checkUpdate(s: InstallerStore, cached: boolean): Promise<void> {
  const st = s.getSnapshot();
  if (!st.ready || st.app?.auto_update_running) return;
  if (!cached && st.update.status === 'checking') return;
  const request = ++s.updateRequest;
  s.patch({ update: { status: 'checking' } });
  try {
    const result = await s.call<UpdateStatus>('check_update', { fresh: !cached });
    if (request !== s.updateRequest) return;
    s.patch({ update: { status: 'checked', result }, app: withRegisteredVersion(s, result.installed_version) });
  } catch (error) {
    if (request !== s.updateRequest) return;
    s.patch({ update: { status: 'failed', error: normalizeError(error) } });
  }
}

export async function checkSelfUpdate(s: InstallerStore, manual: boolean): Promise<void> {
  const st = s.getSnapshot();
  const view = st.selfUpdate;
  if (!view || !st.ready || st.app?.auto_update_running || view.status === 'checking') return;
  if (!manual && !view.enabled) return;
  const request = ++s.selfUpdateRequest;
  const cleared = { ...view, latest_version: null, has_update: false, status: 'checking' as const };
  s.patch({ selfUpdate: cleared });
  try {
    const result = await s.call<SelfUpdateStatus>('check_self_update', { manual });
    if (request !== s.selfUpdateRequest) return;
    s.patch({ selfUpdate: { ...result, checkedAt: Date.now(), status: result.latest_version ? 'checked' : 'failed' } });
  } catch {
    if (request !== s.selfUpdateRequest) return;
    s.patch({ selfUpdate: { ...cleared, checkedAt: Date.now(), status: 'failed' } });
  }
}

export async function toggleSelfUpdateCheck(s: InstallerStore, enabled: boolean): Promise<void> {
  await s.call('set_self_update_check', { enabled });
  s.selfUpdateRequest += 1;
  const st = s.getSnapshot();
  const known = st.selfUpdate;
  s.patch({
    selfUpdate: {
      enabled,
      current_version: st.app?.version ?? '',
      latest_version: enabled ? (known?.latest_version ?? null) : null,
      has_update: enabled ? (known?.has_update ?? false) : false,
    },
    selfUpdateDismissed: enabled ? false : st.selfUpdateDismissed,
  });
  if (enabled) void s.checkSelfUpdate();
}

// Only a signed build may replace itself, and only with the release the check found.
export async function updateInstaller(s: InstallerStore, version: string): Promise<void> {
  const st = s.getSnapshot();
  const view = st.selfUpdate;
  if (st.screen.step !== 'welcome' || st.app?.auto_update_running || st.app?.admin) return;
  if (!view?.has_update || view.latest_version !== version || view.build_kind !== 'signed') return;
  await s.call('update_installer', { version });
}
