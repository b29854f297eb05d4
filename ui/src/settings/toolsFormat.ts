import type { CacheEntry, ToolsOverview } from '../backend';
import { packagePathIn } from '../store/rules';
import { say } from './pairs';

export interface HistoryEntry {
  source: string;
  time: number | null;
  status: string;
  code?: string | null;
  version?: string | null;
}

// The overview as these pages read it; the history and the provisioning time are typed here.
export type Overview = Omit<ToolsOverview, 'history' | 'last_check' | 'last_install'> & {
  history?: HistoryEntry[];
  last_check?: number | null;
  last_install?: number | null;
  last_provision?: number | null;
};

export function megabytes(bytes: number): string {
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export function cacheUsage(entries: CacheEntry[]): number {
  return entries.reduce((sum, entry) => sum + entry.bytes + entry.partial, 0);
}

export function localTime(locale: string, seconds: number | null | undefined): string {
  if (!seconds) return '—';
  return new Date(seconds * 1000).toLocaleString(locale === 'zh' ? 'zh-CN' : 'en-US');
}

export function machineArch(appArch: string | undefined): 'x64' | 'arm64' {
  return appArch === 'aarch64' || appArch === 'arm64' ? 'arm64' : 'x64';
}

// The cached package as a path the native side accepts: the folder's trailing separators
// dropped, then one separator of the kind the folder is written with.
export function cachedPackagePath(directory: string, file: string): string {
  return packagePathIn(directory.replace(/[\\/]+$/, ''), file);
}

const historyLabels: Record<string, [string, string]> = {
  unknown: ['版本未确认', 'Unconfirmed'],
  absent: ['未安装', 'Not installed'],
  current: ['已是最新', 'Current'],
  available: ['有可用更新', 'Update available'],
  deferred: ['已推迟', 'Deferred'],
  failed: ['失败', 'Failed'],
  installed: ['安装成功', 'Installed'],
  check: ['查版', 'Check'],
  scheduled: ['计划任务', 'Schedule'],
  install: ['安装', 'Install'],
  download: ['下载', 'Download'],
  verify: ['验签', 'Verification'],
  uninstall: ['卸载', 'Uninstall'],
  provisioned: ['整机已预置', 'Provisioned'],
  gui: ['手动安装', 'Manual install'],
  cli: ['命令行', 'CLI'],
};

export function historyLabel(locale: string, value: string): string {
  const pair = Object.hasOwn(historyLabels, value) ? historyLabels[value] : undefined;
  return pair ? say(locale, pair[0], pair[1]) : value;
}

export const speedLimits: readonly number[] = [0, 1, 2, 5, 10, 20, 50, 100];

export function speedLimitLabel(locale: string, limit: number): string {
  return limit === 0 ? say(locale, '不限速', 'Unlimited') : `${limit} MiB/s`;
}
