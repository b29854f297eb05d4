import type { StringTable } from '../i18n';
import type { InstallerStore } from '../store/InstallerStore';
import { choosePrimaryAction, isEnvironmentPassable, needsVersionReview } from '../store/rules';
import type { CompleteScreen, ErrorScreen, InstallScreen, Recovery, UiState } from '../store/types';

export type DialogEntry = 'settings' | 'directory' | 'diagnose' | 'log' | 'uninstall' | 'upgrade';
export type OpenDialog = (entry: DialogEntry) => void;

export interface FooterAction {
  key: string;
  label: string;
  appearance: 'primary' | 'secondary' | 'subtle';
  run?: () => unknown;
  disabled?: boolean;
  title?: string;
  small?: boolean;
}

export type FooterStatus =
  | { kind: 'empty' }
  | { kind: 'text'; text: string }
  | { kind: 'button'; action: FooterAction }
  | { kind: 'autoClose' };

export interface FooterModel {
  status: FooterStatus;
  actions: FooterAction[];
}

const empty: FooterStatus = { kind: 'empty' };
const text = (value: string): FooterStatus => ({ kind: 'text', text: value });

function primary(key: string, label: string, run: () => unknown, disabled = false): FooterAction {
  return { key, label, appearance: 'primary', run, disabled };
}

function backButton(store: InstallerStore, t: StringTable, disabled: boolean): FooterAction {
  return { key: 'back', label: t.footer.back, appearance: 'subtle', run: () => store.back(), disabled };
}

function welcomeFooter(store: InstallerStore, state: UiState, t: StringTable, open: OpenDialog): FooterModel {
  const blocked = !state.ready || !!state.app?.auto_update_running || state.launchStatus === 'pending';
  const action = choosePrimaryAction(state);
  let status: FooterStatus = empty;
  if (state.app?.auto_update_running) status = text(t.footer.scheduledRunning);
  else if (state.launchStatus === 'failed' || action === 'open' || action === 'guided')
    status = { kind: 'button', action: { key: 'diagnose', label: t.settings.titles.diagnose, appearance: 'subtle', small: true, run: () => open('diagnose'), disabled: blocked } };
  else if (action !== 'resume')
    status = { kind: 'button', action: { key: 'guided', label: t.footer.guided, title: t.footer.welcomeHint, appearance: 'subtle', small: true, run: () => store.begin('guided'), disabled: blocked } };
  const main: Record<typeof action, [string, () => unknown]> = {
    resume: [t.welcome.resumeTask, () => store.resumeTask()],
    open: [t.footer.openQuillon, () => store.launch()],
    update: [t.footer.startUpdate, () => store.begin('quick')],
    guided: [t.footer.guided, () => store.begin('guided')],
    install: [t.footer.startInstall, () => store.begin('quick')],
  };
  const [label, run] = main[action];
  return {
    status,
    actions: [
      { key: 'local', label: t.footer.installLocal, appearance: 'secondary', run: () => store.pickLocalPackage(), disabled: blocked },
      { key: 'download', label: t.footer.downloadOnly, appearance: 'secondary', run: () => store.begin('download'), disabled: blocked },
      primary('primary', state.launchStatus === 'pending' ? t.footer.launching : label, run, blocked),
    ],
  };
}

function environmentFooter(store: InstallerStore, state: UiState, t: StringTable): FooterModel {
  const screen = state.screen;
  if (screen.step !== 'environment') return { status: empty, actions: [] };
  const passable = isEnvironmentPassable(screen);
  const running = screen.checks === null && screen.error === undefined;
  return {
    status: screen.checks ? text(passable ? t.footer.canContinueDownload : t.footer.fixFailedChecks) : empty,
    actions: [
      backButton(store, t, false),
      { key: 'recheck', label: t.footer.recheck, appearance: 'secondary', run: () => store.checkEnvironment(), disabled: running },
      primary('primary', t.footer.next, () => store.enterDownload(), !passable),
    ],
  };
}

function downloadFooter(store: InstallerStore, state: UiState, t: StringTable): FooterModel {
  const status = state.download.status;
  const paused = status === 'paused';
  const actions = [backButton(store, t, !(paused || status === 'complete'))];
  if (status === 'complete') actions.push(primary('primary', t.footer.verifyPackage, () => store.verify()));
  else if (paused) actions.push(primary('primary', t.footer.resumeDownload, () => store.startDownload()));
  else
    actions.push({
      key: 'pause',
      label: status === 'pausing' ? t.footer.pausing : t.footer.pauseDownload,
      appearance: 'secondary',
      run: () => store.pauseDownload(),
      disabled: status !== 'running',
    });
  return { status: paused ? text(t.footer.progressSaved) : empty, actions };
}

function verifyFooter(store: InstallerStore, state: UiState, t: StringTable): FooterModel {
  const checking = state.screen.step === 'verify' && state.screen.checking;
  if (state.mode === 'download' && state.verified)
    return {
      status: text(t.footer.allChecksPassed),
      actions: [
        { key: 'home', label: t.footer.backHome, appearance: 'subtle', run: () => store.home() },
        primary('primary', t.footer.openFolder, () => store.openDirectory()),
      ],
    };
  return {
    status: text(checking ? t.footer.verifying : t.footer.allChecksPassed),
    actions: [
      backButton(store, t, checking),
      primary('primary', needsVersionReview(state) ? t.footer.installAnyway : t.footer.install, () => store.install(), !state.verified || checking),
    ],
  };
}

function installStatus(screen: InstallScreen, t: StringTable): string {
  if (screen.elevation === 'machine') return t.footer.machineScope;
  if (screen.elevation === 'repair') return t.footer.repair;
  if (screen.elevation) return t.footer.needAdmin;
  if (screen.confirmClose) return t.footer.confirmCloseStatus;
  return t.footer.keepWindowOpen;
}

function installFooter(store: InstallerStore, state: UiState, t: StringTable): FooterModel {
  const screen = state.screen;
  if (screen.step === 'uninstall') return { status: text(screen.elevation ? t.footer.needAdmin : t.footer.keepWindowOpen), actions: [] };
  if (screen.step !== 'install') return { status: empty, actions: [] };
  if (screen.elevation === 'scope')
    return {
      status: empty,
      actions: [
        { key: 'cancel', label: t.footer.cancel, appearance: 'subtle', run: () => store.cancelElevation() },
        { key: 'provision', label: t.footer.provision, appearance: 'secondary', run: () => store.chooseScope('machine') },
        primary('primary', t.footer.personal, () => store.chooseScope('user')),
      ],
    };
  const asks = screen.elevation === 'needed' || screen.elevation === 'repair' || screen.elevation === 'machine';
  return {
    status: text(installStatus(screen, t)),
    actions: asks
      ? [
          { key: 'cancel', label: t.footer.cancel, appearance: 'secondary', run: () => store.cancelElevation() },
          primary('primary', screen.elevation === 'machine' ? t.footer.provision : t.footer.continueBtn, () => store.elevate()),
        ]
      : [],
  };
}

function completeFooter(store: InstallerStore, state: UiState, t: StringTable, open: OpenDialog, screen: CompleteScreen): FooterModel {
  const close = { key: 'close', label: t.footer.close, run: () => store.exit() };
  if (screen.provisionedOnly || state.app?.cross_account_admin) return { status: empty, actions: [primary(close.key, close.label, close.run)] };
  const pending = state.launchStatus === 'pending';
  let status: FooterStatus = empty;
  if (state.launchStatus === 'failed' || screen.warnings.length > 0)
    status = { kind: 'button', action: { key: 'diagnose', label: t.settings.titles.diagnose, appearance: 'subtle', small: true, run: () => open('diagnose'), disabled: pending } };
  else if (state.launchStatus === 'idle') status = { kind: 'autoClose' };
  return {
    status,
    actions: [
      { ...close, appearance: 'secondary' },
      primary('primary', pending ? t.footer.launching : t.footer.launchQuillon, () => store.launch(), pending),
    ],
  };
}

const recoveryLabels = (t: StringTable): Record<Recovery, string> => ({
  recheck: t.footer.checkAgain,
  retry: t.footer.retry,
  reverify: t.footer.reverify,
  redownload: t.footer.redownload,
  repick: t.footer.changeLocal,
  reconfirm: t.footer.reviewUninstall,
});

function errorFooter(store: InstallerStore, state: UiState, t: StringTable, open: OpenDialog, screen: ErrorScreen): FooterModel {
  if (screen.source === 'uninstall')
    return {
      status: empty,
      actions: [
        { key: 'home', label: t.footer.backHome, appearance: 'subtle', run: () => store.home() },
        primary('primary', t.footer.reviewUninstall, () => open('uninstall')),
      ],
    };
  const actions: FooterAction[] = [{ key: 'home', label: t.footer.backHome, appearance: 'subtle', run: () => store.back(), disabled: !state.ready }];
  if (screen.recovery === 'reverify' && state.localPackage !== null)
    actions.push({ key: 'change', label: t.footer.changeLocal, appearance: 'secondary', run: () => store.pickLocalPackage() });
  const retry = screen.retry;
  actions.push(primary('primary', recoveryLabels(t)[screen.recovery], () => retry?.(), !retry));
  return { status: empty, actions };
}

// The footer of each screen: what its status area shows and its buttons, left to right.
export function footerModel(store: InstallerStore, state: UiState, open: OpenDialog): FooterModel {
  const t = store.strings;
  const screen = state.screen;
  switch (screen.step) {
    case 'welcome':
      return welcomeFooter(store, state, t, open);
    case 'environment':
      return environmentFooter(store, state, t);
    case 'download':
      return downloadFooter(store, state, t);
    case 'verify':
      return verifyFooter(store, state, t);
    case 'install':
    case 'uninstall':
      return installFooter(store, state, t);
    case 'complete':
      return completeFooter(store, state, t, open, screen);
    case 'uninstalled':
      return { status: empty, actions: [primary('primary', t.footer.backHome, () => store.home())] };
    case 'error':
      return errorFooter(store, state, t, open, screen);
  }
}
