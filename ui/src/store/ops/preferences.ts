import type { AutoUpdateState, Pending } from '../../backend';
import { applyLocale } from '../../i18n';
import type { InstallerStore } from '../InstallerStore';
import { idleDownload, type LanguagePref, type Screen } from '../types';
import { toLocale } from './locale';

export async function setLanguage(s: InstallerStore, language: LanguagePref): Promise<void> {
  const before = s.getSnapshot().locale;
  const locale = toLocale(await s.call<string>('set_language', { language }));
  applyLocale(locale);
  const app = s.getSnapshot().app;
  s.patch({ languagePref: language, locale, app: app ? { ...app, language, effective_lang: locale } : null });
  if (locale === before) return;
  // Native texts on view came in the old language; fetch them again.
  const st = s.getSnapshot();
  if (st.screen.step === 'welcome' && !st.app?.skip_check) await s.checkUpdate(true);
  else if (st.screen.step === 'environment' && st.screen.checks !== null) await s.checkEnvironment();
}

export async function quickToggleLanguage(s: InstallerStore): Promise<void> {
  try {
    await s.setLanguage(s.getSnapshot().locale === 'zh' ? 'en' : 'zh');
  } catch (error) {
    s.reportError(error);
  }
}

export async function refreshDirectory(s: InstallerStore): Promise<void> {
  try {
    const directory = await s.call<string>('get_pkg_dir');
    if (s.getSnapshot().directory === null) s.patch({ directory });
  } catch {
    // The folder line simply stays empty.
  }
}

export async function openDirectory(s: InstallerStore): Promise<void> {
  try {
    await s.call('open_pkg_dir');
  } catch (error) {
    s.reportError(error);
  }
}

function showsFolderDependentStep(screen: Screen): boolean {
  if (screen.step === 'error') return screen.source !== 'welcome' && screen.source !== 'uninstall';
  return screen.step === 'environment' || screen.step === 'download' || screen.step === 'verify';
}

export async function changeDirectory(s: InstallerStore, path?: string): Promise<boolean> {
  const folder = path === undefined ? await s.call<string | null>('pick_pkg_dir') : await s.call<string>('set_pkg_dir', { path });
  if (folder === null) return false;
  const st = s.getSnapshot();
  if (folder === st.directory) return true;
  const local = st.localPackage !== null;
  // The cached package of the old folder no longer applies.
  s.patch(local ? { directory: folder } : { directory: folder, download: idleDownload, verified: null, pending: null });
  s.notify('success', s.strings.notices.dirSaved);
  if (!local && showsFolderDependentStep(s.getSnapshot().screen)) await s.checkEnvironment(true);
  return true;
}

export async function toggleKeepMsix(s: InstallerStore, enabled: boolean): Promise<void> {
  await s.call('set_keep_msix', { enabled });
  const app = s.getSnapshot().app;
  s.patch({ keepMsix: enabled, app: app ? { ...app, keep_msix: enabled } : null });
  s.notify('success', enabled ? s.strings.notices.keepOnSaved : s.strings.notices.keepOffSaved);
}

export async function loadAutoUpdate(s: InstallerStore): Promise<void> {
  s.patch({ autoUpdate: await s.call<AutoUpdateState>('get_auto_update') });
}

export async function saveAutoUpdate(s: InstallerStore, mode: string, days: number): Promise<void> {
  s.patch({ autoUpdate: await s.call<AutoUpdateState>('set_auto_update', { mode, days }) });
  s.notify('success', mode === 'off' ? s.strings.notices.autoOffSaved : s.strings.notices.autoOnSaved);
}

// A cache overview carries the back end's pending task, which replaces the one held here.
export async function tools(s: InstallerStore, args: Record<string, unknown>): Promise<unknown> {
  const answer = await s.call<unknown>('tools_action', args);
  if (typeof answer === 'object' && answer !== null && 'entries' in answer) {
    s.patch({ pending: (answer as { pending?: Pending | null }).pending ?? null });
  }
  return answer;
}


export async function dismissTask(s: InstallerStore): Promise<void> {
  try {
    await s.tools({ action: 'dismiss' });
  } catch (error) {
    s.reportError(error);
  }
}

export async function openRepoUrl(s: InstallerStore, target: string): Promise<void> {
  try {
    await s.call('open_repo_url', { target });
  } catch (error) {
    s.reportError(error);
  }
}

export function readLog(s: InstallerStore, currentOnly: boolean): Promise<string> {
  return s.call<string>('get_last_log', { currentOnly });
}
