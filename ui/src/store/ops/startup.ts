import type { AppInfo, EventHandler, Unsubscribe } from '../../backend';
import { applyLocale } from '../../i18n';
import { waitForStyledPaint } from '../../styledCheck';
import { nextFrame } from '../frames';
import type { InstallerStore } from '../InstallerStore';
import { toLanguagePref, toLocale } from './locale';

const ignore = () => undefined;

export async function start(s: InstallerStore): Promise<void> {
  if (s.starting || s.getSnapshot().ready) return;
  s.starting = true;
  s.show({ step: 'welcome' });
  try {
    if (s.listeners.length === 0) await subscribeToBackend(s);
    const info = await s.call<AppInfo>('app_info');
    const resume = await s.call<string | null>('take_resume_action');
    takeAppInfo(s, info);
    void s.refreshDirectory();
    runResumeAction(s, info, resume);
    runUpdateChecks(s, info);
    if (!info.auto_update_running) void announceStyledPaint(s);
  } catch (error) {
    s.fail(error, 'welcome', () => s.start(), 'STARTUP_FAILED', 'retry');
    nextFrame(() => void s.call('show_window', {}).catch(ignore));
  } finally {
    s.starting = false;
  }
}

// The language and settings of an `app_info` answer, applied to the document and the record.
function languageAndSettings(info: AppInfo) {
  const locale = toLocale(info.effective_lang);
  applyLocale(locale);
  return { app: info, locale, languagePref: toLanguagePref(info.language), keepMsix: info.keep_msix };
}

function takeAppInfo(s: InstallerStore, info: AppInfo): void {
  s.patch({
    ...languageAndSettings(info),
    localPackage: info.local_msix,
    pending: info.pending ?? null,
    ready: true,
    selfUpdate: { enabled: info.check_self_update, current_version: info.version, latest_version: null, has_update: false },
  });
  if (info.update_rolled_back) {
    s.notify('info', s.strings.notices.updateRestored);
    s.patch({ selfUpdateDismissed: true });
  }
}

// An elevated copy was started for this action; `install-force` gets no forced shutdown
// without a fresh confirmation.
function runResumeAction(s: InstallerStore, info: AppInfo, resume: string | null): void {
  if (resume === 'install' || resume === 'install-force') {
    s.expectedUpdate = info.resume_update ?? undefined;
    if (info.resume_first_install) s.patch({ mode: 'quick' });
    void s.install();
  } else if (resume === 'uninstall' || resume === 'uninstall-data') {
    void s.uninstall(resume === 'uninstall-data');
  }
}

function runUpdateChecks(s: InstallerStore, info: AppInfo): void {
  if (s.autoRefreshPending) {
    void refreshNow(s);
  } else if (info.skip_check) {
    s.patch({ update: { status: 'idle' } });
  } else if (!info.auto_update_running) {
    void s.checkUpdate(true);
    if (info.check_self_update) void s.checkSelfUpdate();
  }
}

// The native side keeps the window hidden until the page looks like itself.
async function announceStyledPaint(s: InstallerStore): Promise<void> {
  const styled = await waitForStyledPaint();
  await s.call('show_window', { styled }).catch(ignore);
}

export async function subscribeToBackend(s: InstallerStore): Promise<void> {
  const on = (event: string, handler: EventHandler) => s.backend.listen(event, handler);
  const registrations: Array<() => Promise<Unsubscribe>> = [
    () => on('download-status', (p) => s.onDownloadStatus(p)),
    () => on('download-progress', (p) => s.onDownloadProgress(p)),
    () => on('download-done', (p) => s.finishDownload(Number((p as { total?: unknown })?.total ?? 0))),
    () => on('download-paused', () => s.onDownloadPaused()),
    () => on('download-error', (p) => s.failDownload(p)),
    () => on('install-progress', (p) => s.onInstallProgress(p)),
    () => on('install-warning', (p) => s.onInstallWarning(p)),
    () => on('uninstall-progress', (p) => s.onUninstallProgress(p)),
    () => on('auto-update-show', () => void s.refreshAfterAutoUpdate()),
    () => s.backend.onFileDrop((notice) => s.onFileDrop(notice)),
  ];
  const outcomes = await Promise.allSettled(registrations.map(async (register) => register()));
  const kept = outcomes.flatMap((outcome) => (outcome.status === 'fulfilled' ? [outcome.value] : []));
  const failure = outcomes.find((outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected');
  if (failure) {
    kept.forEach((stop) => stop());
    s.listeners = [];
    throw failure.reason;
  }
  s.listeners = kept;
}

export async function refreshAfterAutoUpdate(s: InstallerStore): Promise<void> {
  if (s.starting || !s.getSnapshot().ready) {
    s.autoRefreshPending = true;
    return;
  }
  await refreshNow(s);
}

async function refreshNow(s: InstallerStore): Promise<void> {
  s.autoRefreshPending = false;
  try {
    const info = await s.call<AppInfo>('app_info');
    s.patch(languageAndSettings(info));
    const st = s.getSnapshot();
    if (st.screen.step !== 'welcome' || info.auto_update_running || info.skip_check) return;
    if (info.check_self_update && !st.selfUpdate?.has_update) void s.checkSelfUpdate();
    await s.checkUpdate(true);
  } catch (error) {
    s.reportError(error);
  }
}
