import { normalizeError, type CmdError, type InstallOutcome, type ProgressStep } from '../../backend';
import type { InstallerStore } from '../InstallerStore';
import type { InstallElevation, InstallScope, InstallScreen } from '../types';

export { redownload, verify } from './verify';

export function deploymentTarget(s: InstallerStore): { expectedUpdate?: string; firstInstall?: true } {
  if (s.expectedUpdate !== undefined) return { expectedUpdate: s.expectedUpdate };
  if (s.getSnapshot().mode === 'quick') return { firstInstall: true };
  return {};
}

function elevationToAsk(s: InstallerStore, scope: InstallScope | undefined): InstallElevation | null {
  const app = s.getSnapshot().app;
  if (app?.cross_account_admin && scope !== 'machine') return 'machine';
  if (app?.admin && scope === undefined) return 'scope';
  return null;
}

function installRunning(screen: ReturnType<InstallerStore['getSnapshot']>['screen']): boolean {
  return screen.step === 'install' && !screen.confirmClose && screen.elevation === null;
}

export async function install(s: InstallerStore, forceShutdown: boolean, allowRepair: boolean, scope?: InstallScope): Promise<void> {
  const st = s.getSnapshot();
  if (s.selectingLocal || st.mode === 'download' || installRunning(st.screen)) return;
  const elevation = elevationToAsk(s, scope);
  const screen: InstallScreen = {
    step: 'install',
    progress: { stage: 0, text: s.strings.install.reVerifying, skipped: false },
    elevation,
    scope,
    allowRepair,
    confirmClose: false,
    forceShutdown,
    skippedUser: false,
    skippedProvision: false,
    warnings: [],
  };
  s.show(screen);
  // The screen asks first: the scope, or the machine-wide confirmation.
  if (elevation) return;
  let outcome: InstallOutcome;
  try {
    outcome = await s.call<InstallOutcome>('install_package', {
      forceShutdown,
      allowRepair: allowRepair ? true : undefined,
      ...deploymentTarget(s),
      machineConfirmed: scope === 'machine' ? true : undefined,
    });
  } catch (error) {
    installFailed(s, normalizeError(error, 'INSTALL_FAILED'));
    return;
  }
  installed(s, outcome);
}

function installed(s: InstallerStore, outcome: InstallOutcome): void {
  const st = s.getSnapshot();
  const screen = st.screen;
  if (screen.step !== 'install') return;
  s.updateRequest += 1;
  s.patch({
    launchStatus: 'idle',
    update: { status: 'idle' },
    app: st.app ? { ...st.app, registered_version: outcome.provisioned_only ? null : outcome.version } : null,
    pending: st.localPackage !== null ? st.pending : null,
  });
  s.show({
    step: 'complete',
    warnings: screen.warnings,
    version: outcome.version,
    provisionedOnly: outcome.provisioned_only,
    alreadyCurrent: outcome.already_current,
  });
}

function replaceInstallScreen(s: InstallerStore, screen: InstallScreen, fields: Partial<InstallScreen>): void {
  s.show({ ...screen, ...fields }, true);
}

// An answer for a screen the user has left is dropped, like every stale answer.
function installFailed(s: InstallerStore, failure: CmdError): void {
  const screen = s.getSnapshot().screen;
  if (screen.step !== 'install') return;
  switch (failure.code) {
    case 'QUILLON_RUNNING':
      replaceInstallScreen(s, screen, { confirmClose: true, progress: { stage: 0, text: s.strings.install.waitingConfirmText, skipped: false } });
      return;
    case 'PACKAGE_VERSION_CHANGED':
    case 'REGISTRATION_CHANGED':
      s.expectedUpdate = undefined;
      s.fail(failure, 'install', () => s.home(true), 'INSTALL_FAILED', 'recheck');
      return;
    case 'REPAIR_REQUIRED':
      replaceInstallScreen(s, screen, { elevation: 'repair', progress: { ...screen.progress, text: failure.hint } });
      return;
    case 'NEED_ELEVATION':
      replaceInstallScreen(s, screen, { elevation: 'needed' });
      return;
    default:
      s.fail(failure, 'install', () => s.install(), 'INSTALL_FAILED', 'retry');
  }
}

export async function confirmCloseAndInstall(s: InstallerStore): Promise<void> {
  const screen = s.getSnapshot().screen;
  if (screen.step !== 'install' || !screen.confirmClose) return;
  await s.install(true, screen.allowRepair, screen.scope);
}

export function cancelCloseConfirm(s: InstallerStore): void {
  const st = s.getSnapshot();
  if (st.screen.step !== 'install' || !st.screen.confirmClose) return;
  if (st.verified) s.show({ step: 'verify', checking: false });
  else s.home();
}

export async function chooseScope(s: InstallerStore, scope: InstallScope): Promise<void> {
  const screen = s.getSnapshot().screen;
  if (screen.step !== 'install' || screen.elevation !== 'scope') return;
  await s.install(false, false, scope);
}

export async function elevate(s: InstallerStore): Promise<void> {
  const screen = s.getSnapshot().screen;
  if (screen.step === 'install' && screen.elevation === 'machine') return s.install(false, false, 'machine');
  if (screen.step === 'install' && screen.elevation === 'repair') return s.install(screen.forceShutdown, true, screen.scope);
  if ((screen.step !== 'install' && screen.step !== 'uninstall') || screen.elevation !== 'needed') return;
  const action = screen.step === 'install' ? 'install' : screen.removeData ? 'uninstall-data' : 'uninstall';
  s.show({ ...screen, elevation: 'requesting' }, true);
  try {
    // On success this process ends and the elevated copy resumes the action.
    await s.call('restart_elevated_cmd', { action, ...(action === 'install' ? deploymentTarget(s) : {}) });
  } catch (error) {
    if (screen.step === 'uninstall') s.uninstallFailed(normalizeError(error, 'ELEVATION_FAILED'));
    else s.fail(error, 'install', () => s.install(), 'ELEVATION_FAILED', 'retry');
  }
}

export function cancelElevation(s: InstallerStore): void {
  const st = s.getSnapshot();
  if (st.screen.step === 'install' && st.screen.elevation !== null && st.verified) s.show({ step: 'verify', checking: false });
  else s.home();
}

export function onInstallProgress(s: InstallerStore, payload: unknown): void {
  const screen = s.getSnapshot().screen;
  if (screen.step !== 'install' || screen.elevation !== null || screen.confirmClose) return;
  const step = payload as ProgressStep;
  const progress: ProgressStep = { stage: Number(step.stage), text: String(step.text ?? ''), skipped: step.skipped === true };
  replaceInstallScreen(s, screen, {
    progress,
    skippedUser: screen.skippedUser || (progress.stage === 1 && progress.skipped),
    skippedProvision: screen.skippedProvision || (progress.stage === 2 && progress.skipped),
  });
}

export function onInstallWarning(s: InstallerStore, payload: unknown): void {
  const screen = s.getSnapshot().screen;
  if (screen.step !== 'install' && screen.step !== 'complete') return;
  s.show({ ...screen, warnings: [...screen.warnings, String(payload)] }, true);
}
