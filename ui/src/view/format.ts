import type { StringTable } from '../i18n';

const mib = 1024 * 1024;
const gib = 1024 * mib;

export function archLabel(arch: string | undefined | null): string {
  if (arch === 'aarch64') return 'ARM64';
  if (arch === 'x86_64') return 'x64';
  return 'x64 / ARM64';
}

export function formatSize(bytes: number): string {
  if (bytes >= gib) return `${(bytes / gib).toFixed(2)} GB`;
  return `${(Math.max(0, bytes) / mib).toFixed(1)} MB`;
}

export function formatEta(seconds: number, t: StringTable): string {
  if (seconds < 60) return t.download.etaSec(Math.ceil(seconds));
  if (seconds < 3600) return t.download.etaMin(Math.ceil(seconds / 60));
  return t.download.etaHour((seconds / 3600).toFixed(1));
}

export function formatSpeed(bytesPerSecond: number): string {
  return `${(bytesPerSecond / mib).toFixed(1)} MB/s`;
}
