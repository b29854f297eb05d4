import type { SelfUpdateStatus, UpdateStatus } from '../types';
import { latestVersion, offeredProgramVersion, packageSize, programVersion } from './constants';
import type { Args, DemoContext } from './context';
import { cmdError, delay } from './delay';
import { fireOnce, inScenario, say, type DemoState } from './state';

function updateNote(state: DemoState, installed: string | null, latest: string | null): string {
  if (inScenario(state, 'offline')) return say(state, 'Offline. Installed v', '无法连接更新源。本机 v') + installed;
  if (installed !== null && installed === latest) {
    return say(state, `Installed v${installed} is up to date`, `本机 v${installed} 已是最新`);
  }
  if (installed !== null) {
    return say(state, `Update available: v${latest} via Microsoft Store (installed v${installed})`, `发现新版本 v${latest}（Microsoft Store，本机 v${installed}）`);
  }
  return say(
    state,
    `Latest official release v${latest} (Microsoft Store) · Install online or drop a local .msix`,
    `官方最新可用版本 v${latest}（Microsoft Store） · 支持在线直装或拖入本地 .msix`,
  );
}

export async function checkUpdate({ state }: DemoContext): Promise<UpdateStatus> {
  await delay(inScenario(state, 'slow') ? 5000 : 240);
  const offline = inScenario(state, 'offline');
  const installed = state.installed;
  const latest = offline ? null : latestVersion;
  const source = offline ? {} : { source: 'store', source_label: 'Microsoft Store' };
  return {
    installed: installed !== null,
    installed_version: installed,
    latest_version: latest,
    ...source,
    has_update: installed !== null && installed !== latestVersion,
    remote_confirmed: !offline,
    note: updateNote(state, installed, latest),
  };
}

function buildKind(state: DemoState): string {
  if (inScenario(state, 'scheduled')) return 'scheduled';
  if (inScenario(state, 'setup')) return 'setup';
  if (inScenario(state, 'signed')) return 'signed';
  return 'portable';
}

export async function checkSelfUpdate({ state }: DemoContext, args: Args): Promise<SelfUpdateStatus> {
  if (fireOnce(state, 'helperOffline')) throw new Error('Offline');
  await delay(180);
  const offered = state.params.selfUpdate ? offeredProgramVersion : programVersion;
  const looked = state.selfUpdateCheck || args.manual === true;
  return {
    enabled: state.selfUpdateCheck,
    current_version: programVersion,
    build_kind: buildKind(state),
    signature_status: inScenario(state, 'signed') ? 'valid' : 'unsigned',
    task_source: inScenario(state, 'scheduled') ? 'portable' : null,
    latest_version: looked ? offered : null,
    has_update: looked && offered !== programVersion,
  };
}

export async function verifyPackage({ state }: DemoContext, args: Args) {
  await delay(600);
  if (fireOnce(state, 'component')) throw cmdError('VERIFY_COMPONENT_ERROR', 'PowerShell', 'Microsoft.PowerShell.Security');
  if (fireOnce(state, 'corrupt')) throw cmdError('BAD_SIGNATURE', 'Authenticode', 'HashMismatch');
  if (args.mode === 'download') state.pending = null;
  return {
    signature: 'Valid',
    publisher: '7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8',
    issuer: 'Microsoft Marketplace CA G 024',
    identity: 'Ostrel.Pavik',
    version: inScenario(state, 'same-version') && state.installed !== null ? state.installed : latestVersion,
    size: packageSize,
  };
}
