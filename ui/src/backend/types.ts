// What crosses between the page and the native side: the back-end record, the drop notices,
// the error record and the shapes of the answers and events the store reads.

export interface FileDropNotice {
  type: 'over' | 'drop' | 'leave';
  paths?: string[];
}

export type EventHandler = (payload: unknown) => void;
export type Unsubscribe = () => void;

export interface UiBackend {
  demo: boolean;
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen(event: string, handler: EventHandler): Promise<Unsubscribe>;
  onFileDrop(handler: (notice: FileDropNotice) => void): Promise<Unsubscribe>;
}

export interface CmdError {
  code: string;
  message: string;
  hint: string;
}

export type Arch = 'x64' | 'arm64';
export type FlowMode = 'quick' | 'guided' | 'download';
export type CheckStatus = 'ok' | 'warn' | 'fail';

export interface Pending {
  arch: string;
  mode: string;
  phase: string;
  directory: string;
  time: number;
}

export interface AppInfo {
  os: string;
  resume_first_install?: boolean;
  resume_update?: string | null;
  registered_version: string | null;
  version: string;
  arch: string;
  admin: boolean;
  cross_account_admin: boolean;
  auto_update_running: boolean;
  check_self_update: boolean;
  skip_check?: boolean;
  update_rolled_back?: boolean;
  keep_msix: boolean;
  language: string;
  effective_lang: string;
  local_msix: string | null;
  pending: Pending | null;
}

export interface EnvCheck {
  id: string;
  title: string;
  detail: string;
  status: CheckStatus;
}

export interface DownloadStart {
  url: string;
  dest: string;
  source: string;
  source_label: string;
  resumed_from: number;
  total: number;
  complete: boolean;
}

export interface VerifiedPackage {
  signature: string;
  publisher: string;
  issuer: string;
  identity: string;
  version: string;
  size: number;
}

export interface InstallOutcome {
  version: string;
  provisioned_only: boolean;
  already_current: boolean;
}

export interface UpdateStatus {
  installed: boolean;
  installed_version: string | null;
  latest_version: string | null;
  source?: string;
  source_label?: string;
  degraded_source?: string;
  degraded_reason?: string;
  has_update: boolean;
  remote_confirmed: boolean;
  note: string;
}

export interface SelfUpdateStatus {
  enabled: boolean;
  current_version: string;
  build_kind?: string;
  signature_status?: string;
  task_source?: string | null;
  latest_version: string | null;
  has_update: boolean;
}

export interface AutoUpdateState {
  mode: string;
  task_ok: boolean;
  days: number;
}

export interface CacheEntry {
  arch: string;
  file: string;
  stale: boolean;
  version: string | null;
  bytes: number;
  partial: number;
  saved: number;
}

export interface ToolsOverview {
  directory: string;
  pending: Pending | null;
  suggestion: string | null;
  limit: number;
  history: unknown[];
  last_check: unknown;
  last_install: unknown;
  entries: CacheEntry[];
}

export interface DownloadStatusEvent {
  phase: 'retrying' | 'fallback' | 'restarting' | 'transferring';
  retry: number;
  max_retries: number;
  delay_ms: number;
  saved: number;
}

export interface DownloadProgressEvent {
  downloaded: number;
  total: number;
  percent: number;
  source?: string;
}

export interface ProgressStep {
  stage: number;
  text: string;
  skipped: boolean;
}
