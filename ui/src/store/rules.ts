import type { UpdateStatus } from '../backend';
import type { DownloadView, Screen, UiState } from './types';

const packageVersionPattern = /^\d{1,5}(?:\.\d{1,5}){3}$/;

function versionParts(text: string | null | undefined): number[] | null {
  if (!text || !packageVersionPattern.test(text)) return null;
  const parts = text.split('.').map(Number);
  return parts.every((part) => part <= 65535) ? parts : null;
}

// True only when both are well-formed four-part package versions and the first is greater.
export function compareVersions(first: string | null | undefined, second: string | null | undefined): boolean {
  const a = versionParts(first);
  const b = versionParts(second);
  if (!a || !b) return false;
  const differs = a.findIndex((part, index) => part !== b[index]);
  return differs >= 0 && a[differs] > b[differs];
}

export function isConfirmedUpgrade(result: UpdateStatus): boolean {
  return result.installed && result.has_update && result.remote_confirmed && compareVersions(result.latest_version, result.installed_version);
}

// A one-click run installs by itself only what the update check promised; anything else waits
// for the user on the verify screen.
export function needsVersionReview(state: UiState): boolean {
  const verified = state.verified;
  if (!verified || state.mode === 'download' || state.localPackage !== null) return false;
  const result = state.update.status === 'checked' ? state.update.result : null;
  const installed = state.app?.registered_version ?? result?.installed_version ?? null;
  if (!installed && !result?.installed) return false;
  if (!result || !isConfirmedUpgrade(result)) return true;
  return verified.version !== result.latest_version || !compareVersions(verified.version, installed);
}

export type PrimaryAction = 'guided' | 'resume' | 'update' | 'open' | 'install';

export function choosePrimaryAction(state: UiState): PrimaryAction {
  const update = state.update;
  const result = update.status === 'checked' ? update.result : null;
  if (state.app?.cross_account_admin && state.pending?.mode !== 'download') return 'guided';
  if (state.pending) return 'resume';
  if (result && isConfirmedUpgrade(result)) return 'update';
  if (result ? result.installed : Boolean(state.app?.registered_version)) return 'open';
  if (update.status === 'failed' || update.status === 'checking') return 'guided';
  return 'install';
}

export const packageRejectCodes: readonly string[] = [
  'BAD_PACKAGE', 'BAD_MANIFEST', 'BAD_ARCH', 'BAD_IDENTITY', 'BAD_PUBLISHER', 'BAD_ISSUER', 'BAD_SIGNATURE', 'HASH_MISMATCH',
];

export function isEnvironmentPassable(screen: Screen): boolean {
  return screen.step === 'environment' && !!screen.checks && screen.checks.length > 0 && screen.checks.every((check) => check.status !== 'fail');
}

export function isDownloadActive(view: DownloadView): boolean {
  return view.status === 'connecting' || view.status === 'running' || view.status === 'pausing';
}

// The shown file name is the last part of the destination, whichever separator it uses.
export function lastPathPart(path: string | undefined): string | null {
  const part = (path ?? '').split(/[\\/]/).pop() ?? '';
  return part === '' ? null : part;
}

// A cached package's path, joined the way its folder is written: Windows folders keep their
// backslashes, and a folder written with slashes (as on this development machine) keeps those.
export function packagePathIn(folder: string, file: string): string {
  const separator = folder.includes('\\') || /^[a-zA-Z]:/.test(folder) ? '\\' : '/';
  return folder.endsWith(separator) ? folder + file : folder + separator + file;
}
