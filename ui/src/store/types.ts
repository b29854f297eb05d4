import type {
  AppInfo, Arch, AutoUpdateState, CmdError, DownloadStatusEvent, EnvCheck, FlowMode, Pending, ProgressStep,
  SelfUpdateStatus, UpdateStatus, VerifiedPackage,
} from '../backend';
import type { Locale } from '../i18n';

export type LanguagePref = 'auto' | 'zh' | 'en';
export type InstallScope = 'user' | 'machine';
export type InstallElevation = 'scope' | 'machine' | 'needed' | 'requesting' | 'repair';
export type UninstallElevation = 'needed' | 'requesting';
export type ErrorSource = 'welcome' | 'download' | 'verify' | 'install' | 'uninstall';
export type Recovery = 'retry' | 'recheck' | 'reverify' | 'redownload' | 'repick' | 'reconfirm';
export type RetryOperation = () => unknown;

export interface WelcomeScreen {
  step: 'welcome';
}
export interface EnvironmentScreen {
  step: 'environment';
  checks: EnvCheck[] | null;
  error?: CmdError;
  suggestion?: string;
}
export interface DownloadScreen {
  step: 'download';
}
export interface VerifyScreen {
  step: 'verify';
  checking: boolean;
}
export interface InstallScreen {
  step: 'install';
  progress: ProgressStep;
  elevation: InstallElevation | null;
  scope?: InstallScope;
  allowRepair: boolean;
  confirmClose: boolean;
  forceShutdown: boolean;
  skippedUser: boolean;
  skippedProvision: boolean;
  warnings: string[];
}
export interface CompleteScreen {
  step: 'complete';
  warnings: string[];
  version: string;
  provisionedOnly: boolean;
  alreadyCurrent: boolean;
}
export interface UninstallScreen {
  step: 'uninstall';
  text: string;
  removeData: boolean;
  elevation: UninstallElevation | null;
}
export interface UninstalledScreen {
  step: 'uninstalled';
  warnings: string[];
  removeData: boolean;
}
export interface ErrorScreen {
  step: 'error';
  source: ErrorSource;
  error: CmdError;
  retry?: RetryOperation;
  recovery: Recovery;
}

export type Screen =
  | WelcomeScreen
  | EnvironmentScreen
  | DownloadScreen
  | VerifyScreen
  | InstallScreen
  | CompleteScreen
  | UninstallScreen
  | UninstalledScreen
  | ErrorScreen;

export type DownloadStatus = 'idle' | 'connecting' | 'running' | 'pausing' | 'paused' | 'complete';

export interface NetworkRecovery extends DownloadStatusEvent {
  retryAt: number;
}

export interface DownloadView {
  status: DownloadStatus;
  filename: string | null;
  downloaded: number;
  total: number;
  percent: number;
  speed: number;
  resumedFrom: number;
  cached: boolean;
  source?: string;
  network?: NetworkRecovery;
  transferNote?: 'fallback' | 'restarting';
  completedWhilePausing?: boolean;
}

export type UpdateCheck =
  | { status: 'idle' }
  | { status: 'checking' }
  | { status: 'checked'; result: UpdateStatus }
  | { status: 'failed'; error: CmdError };

export interface SelfUpdateView extends SelfUpdateStatus {
  status?: 'checking' | 'checked' | 'failed';
  checkedAt?: number;
}

export interface Notice {
  intent: 'success' | 'info' | 'error';
  text: string;
}

export type LaunchStatus = 'idle' | 'pending' | 'confirmed' | 'failed';

export interface UiState {
  screen: Screen;
  app: AppInfo | null;
  locale: Locale;
  languagePref: LanguagePref;
  mode: FlowMode;
  targetArch?: Arch;
  pending: Pending | null;
  keepMsix: boolean;
  localPackage: string | null;
  draggingFile: boolean;
  update: UpdateCheck;
  selfUpdate: SelfUpdateView | null;
  selfUpdateDismissed: boolean;
  download: DownloadView;
  verified: VerifiedPackage | null;
  directory: string | null;
  autoUpdate: AutoUpdateState | null;
  notice: Notice | null;
  ready: boolean;
  launchStatus: LaunchStatus;
  launchCode?: string;
}

export const idleDownload: DownloadView = Object.freeze({
  status: 'idle',
  filename: null,
  downloaded: 0,
  total: 0,
  percent: 0,
  speed: 0,
  resumedFrom: 0,
  cached: false,
});

export function initialState(locale: Locale): UiState {
  return {
    screen: { step: 'welcome' },
    app: null,
    locale,
    languagePref: 'auto',
    mode: 'guided',
    pending: null,
    keepMsix: false,
    localPackage: null,
    draggingFile: false,
    update: { status: 'checking' },
    selfUpdate: null,
    selfUpdateDismissed: false,
    download: idleDownload,
    verified: null,
    directory: null,
    autoUpdate: null,
    notice: null,
    ready: false,
    launchStatus: 'idle',
  };
}
