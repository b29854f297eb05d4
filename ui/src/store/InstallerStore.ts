import { applyLocale, detectLocale, getStrings, type StringTable } from '../i18n';
import { normalizeError, type Arch, type FileDropNotice, type FlowMode, type UiBackend } from '../backend';
import * as downloadOps from './ops/download';
import * as environmentOps from './ops/environment';
import * as installOps from './ops/install';
import * as localOps from './ops/localPackage';
import * as navigationOps from './ops/navigation';
import * as preferencesOps from './ops/preferences';
import * as startupOps from './ops/startup';
import * as uninstallOps from './ops/uninstall';
import * as updatesOps from './ops/updates';
import type { SpeedSample } from './ops/speed';
import {
  initialState, type DownloadView, type ErrorSource, type InstallScope, type LanguagePref, type Notice, type Recovery,
  type RetryOperation, type Screen, type UiState,
} from './types';

export interface StoreOptions {
  // The monotonic clock of the speed window and the retry countdown.
  now?: () => number;
}

// Drops undefined values, so an unset optional argument is left out of the record rather than
// sent as null.
function compact(args: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== undefined));
}

// The interface's one state record and every operation on it. Components read the record and
// call operations; nothing else talks to the back end.
export class InstallerStore {
  private state: UiState;
  private readonly subscribers = new Set<() => void>();
  listeners: Array<() => void> = [];
  starting = false;
  autoRefreshPending = false;
  updateRequest = 0;
  selfUpdateRequest = 0;
  downloadRequest = 0;
  expectedUpdate: string | undefined = undefined;
  selectingLocal = false;
  samples: SpeedSample[] = [];
  readonly backend: UiBackend;
  readonly now: () => number;

  constructor(backend: UiBackend, options: StoreOptions = {}) {
    this.backend = backend;
    this.now = options.now ?? (() => performance.now());
    this.state = initialState(detectLocale());
    applyLocale(this.state.locale);
  }

  // Mechanics: the external-store pair and the ways the record changes.

  getSnapshot = (): UiState => this.state;

  subscribe = (callback: () => void): (() => void) => {
    this.subscribers.add(callback);
    return () => this.subscribers.delete(callback);
  };

  get demo(): boolean {
    return this.backend.demo;
  }

  get strings(): StringTable {
    return getStrings(this.state.locale);
  }

  patch(fields: Partial<UiState>): void {
    this.state = { ...this.state, ...fields };
    for (const callback of [...this.subscribers]) callback();
  }

  patchDownload(fields: Partial<DownloadView>): void {
    this.patch({ download: { ...this.state.download, ...fields } });
  }

  show(screen: Screen, keepNotice = false): void {
    this.patch(keepNotice ? { screen } : { screen, notice: null });
  }

  fail(error: unknown, source: ErrorSource, retry: RetryOperation | undefined, defaultCode = 'UNKNOWN', recovery: Recovery = 'retry'): void {
    this.show({ step: 'error', source, error: normalizeError(error, defaultCode), retry, recovery });
  }

  notify(intent: Notice['intent'], text: string): void {
    this.patch({ notice: { intent, text } });
  }

  reportError(error: unknown): void {
    this.notify('error', normalizeError(error).message);
  }

  dismissNotice(): void {
    this.patch({ notice: null });
  }

  call<T>(command: string, args?: Record<string, unknown>): Promise<T> {
    return args === undefined ? this.backend.invoke<T>(command) : this.backend.invoke<T>(command, compact(args));
  }

  // Start-up and the operations outside the install flow.

  start = () => startupOps.start(this);
  subscribeToBackend = () => startupOps.subscribeToBackend(this);
  refreshAfterAutoUpdate = () => startupOps.refreshAfterAutoUpdate(this);
  setLanguage = (language: LanguagePref) => preferencesOps.setLanguage(this, language);
  quickToggleLanguage = () => preferencesOps.quickToggleLanguage(this);
  checkUpdate = (cached = false) => updatesOps.checkUpdate(this, cached);
  checkSelfUpdate = (manual = false) => updatesOps.checkSelfUpdate(this, manual);
  toggleSelfUpdateCheck = (enabled: boolean) => updatesOps.toggleSelfUpdateCheck(this, enabled);
  dismissSelfUpdate = () => this.patch({ selfUpdateDismissed: true });
  updateInstaller = (version: string) => updatesOps.updateInstaller(this, version);
  refreshDirectory = () => preferencesOps.refreshDirectory(this);
  openDirectory = () => preferencesOps.openDirectory(this);
  changeDirectory = (path?: string) => preferencesOps.changeDirectory(this, path);
  toggleKeepMsix = (enabled: boolean) => preferencesOps.toggleKeepMsix(this, enabled);
  loadAutoUpdate = () => preferencesOps.loadAutoUpdate(this);
  saveAutoUpdate = (mode: string, days = 1) => preferencesOps.saveAutoUpdate(this, mode, days);
  tools = (args: Record<string, unknown>) => preferencesOps.tools(this, args);
  dismissTask = () => preferencesOps.dismissTask(this);
  openRepoUrl = (target: string) => preferencesOps.openRepoUrl(this, target);
  readLog = (currentOnly = true) => preferencesOps.readLog(this, currentOnly);
  launch = () => navigationOps.launch(this);
  exit = () => navigationOps.exit(this);

  // The wizard's flow.

  begin = (mode: FlowMode, arch?: Arch, resume = false) => environmentOps.begin(this, mode, arch, resume);
  resumeTask = () => environmentOps.resumeTask(this);
  checkEnvironment = (keepNotice = false, advance = false) => environmentOps.checkEnvironment(this, keepNotice, advance);
  enterDownload = () => environmentOps.enterDownload(this);
  startDownload = () => downloadOps.startDownload(this);
  onDownloadStatus = (payload: unknown) => downloadOps.onDownloadStatus(this, payload);
  onDownloadProgress = (payload: unknown) => downloadOps.onDownloadProgress(this, payload);
  onDownloadPaused = () => downloadOps.onDownloadPaused(this);
  finishDownload = (total: number, alreadyComplete = false) => downloadOps.finishDownload(this, total, alreadyComplete);
  failDownload = (error: unknown) => downloadOps.failDownload(this, error);
  pauseDownload = () => downloadOps.pauseDownload(this);
  verify = () => installOps.verify(this);
  redownload = () => installOps.redownload(this);
  deploymentTarget = () => installOps.deploymentTarget(this);
  install = (forceShutdown = false, allowRepair = false, scope?: InstallScope) => installOps.install(this, forceShutdown, allowRepair, scope);
  confirmCloseAndInstall = () => installOps.confirmCloseAndInstall(this);
  cancelCloseConfirm = () => installOps.cancelCloseConfirm(this);
  chooseScope = (scope: InstallScope) => installOps.chooseScope(this, scope);
  elevate = () => installOps.elevate(this);
  cancelElevation = () => installOps.cancelElevation(this);
  onInstallProgress = (payload: unknown) => installOps.onInstallProgress(this, payload);
  onInstallWarning = (payload: unknown) => installOps.onInstallWarning(this, payload);
  uninstall = (removeData: boolean) => uninstallOps.uninstall(this, removeData);
  uninstallFailed = (error: unknown) => uninstallOps.uninstallFailed(this, error);
  onUninstallProgress = (payload: unknown) => uninstallOps.onUninstallProgress(this, payload);
  pickLocalPackage = () => localOps.selectAndVerifyLocalPackage(this);
  selectAndVerifyLocalPackage = (path?: string) => localOps.selectAndVerifyLocalPackage(this, path);
  verifyLocalPackage = (path: string) => localOps.verifyLocalPackage(this, path);
  canAcceptLocalPackage = () => localOps.canAcceptLocalPackage(this);
  onFileDrop = (notice: FileDropNotice) => localOps.onFileDrop(this, notice);
  home = (hard = false) => navigationOps.home(this, hard);
  back = () => navigationOps.back(this);
}
