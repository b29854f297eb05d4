import type { StringTable } from '../i18n';
import type { InstallerStore } from '../store/InstallerStore';
import { choosePrimaryAction, isEnvironmentPassable, needsVersionReview } from '../store/rules';
import type { Recovery, UiState } from '../store/types';

export interface PrimaryButton {
  label: string;
  run?: () => unknown;
}

function welcomeAction(store: InstallerStore, state: UiState, t: StringTable): PrimaryButton {
  switch (choosePrimaryAction(state)) {
    case 'resume':
      return { label: t.welcome.resumeTask, run: () => store.resumeTask() };
    case 'update':
      return { label: t.footer.startUpdate, run: () => store.begin('quick') };
    case 'open':
      return { label: t.footer.openQuillon, run: () => store.launch() };
    case 'guided':
      return { label: t.footer.guided, run: () => store.begin('guided') };
    case 'install':
      return { label: t.footer.startInstall, run: () => store.begin('quick') };
  }
}

function recoveryLabel(recovery: Recovery, t: StringTable): string {
  const labels: Record<Recovery, string> = {
    retry: t.footer.retry,
    reverify: t.footer.reverify,
    redownload: t.footer.redownload,
    repick: t.footer.changeLocal,
    recheck: t.footer.checkAgain,
    reconfirm: t.footer.reviewUninstall,
  };
  return labels[recovery];
}

function downloadAction(store: InstallerStore, state: UiState, t: StringTable): PrimaryButton {
  switch (state.download.status) {
    case 'running':
      return { label: t.footer.pauseDownload, run: () => store.pauseDownload() };
    case 'complete':
      return { label: t.footer.verifyPackage, run: () => store.verify() };
    case 'pausing':
      return { label: t.footer.pausing };
    case 'connecting':
      return { label: t.footer.pauseDownload };
    default:
      return { label: t.footer.resumeDownload, run: () => store.startDownload() };
  }
}

function installAction(store: InstallerStore, state: UiState, t: StringTable): PrimaryButton {
  const screen = state.screen;
  if (screen.step !== 'install') return { label: t.footer.install };
  if (screen.confirmClose) return { label: t.confirmClose.confirm, run: () => store.confirmCloseAndInstall() };
  if (screen.elevation === 'scope') return { label: t.footer.personal, run: () => store.chooseScope('user') };
  if (screen.elevation === 'machine') return { label: t.footer.provision, run: () => store.elevate() };
  if (screen.elevation === 'needed' || screen.elevation === 'repair') return { label: t.footer.continueBtn, run: () => store.elevate() };
  return { label: t.footer.install };
}

// The one button a plain page needs to walk the flow; an absent `run` means disabled.
export function primaryButton(store: InstallerStore, state: UiState): PrimaryButton | null {
  const t = store.strings;
  const screen = state.screen;
  switch (screen.step) {
    case 'welcome':
      return welcomeAction(store, state, t);
    case 'environment':
      return { label: t.footer.next, run: isEnvironmentPassable(screen) ? () => store.enterDownload() : undefined };
    case 'download':
      return downloadAction(store, state, t);
    case 'verify':
      if (screen.checking) return { label: t.footer.verifying };
      if (state.mode === 'download') return { label: t.footer.backHome, run: () => store.home() };
      return { label: needsVersionReview(state) ? t.footer.installAnyway : t.footer.install, run: () => store.install() };
    case 'install':
      return installAction(store, state, t);
    case 'complete':
      return { label: t.footer.close, run: () => store.exit() };
    case 'uninstall':
      return null;
    case 'uninstalled':
      return { label: t.footer.backHome, run: () => store.home() };
    case 'error':
      return { label: recoveryLabel(screen.recovery, t), run: screen.retry };
  }
}
