import { installerKindLabel } from './installerKind';
import { say } from './pairs';
import type { DiagnosticsReport } from './report';

const failureStages = new Set(['check', 'install', 'verify', 'download', 'uninstall', 'scheduled', 'cli', 'gui']);
const failureCode = /^[A-Z0-9_x]{1,48}$/;
const fourPartVersion = /^\d+\.\d+\.\d+\.\d+$/;

function accountLine(locale: string, account: string | undefined): string | null {
  if (account === 'user') return say(locale, '普通权限', 'Standard user');
  if (account === 'admin') return say(locale, '管理员权限', 'Administrator');
  if (account === 'cross_admin') return say(locale, '跨账户提权', 'Different administrator account');
  return null;
}

function provisioningLine(locale: string, report: DiagnosticsReport): string | null {
  const state = report.provisioning;
  if (state === undefined) return null;
  let text: string;
  if (state === 'not_checked') text = say(locale, '未检查（需管理员权限）', 'Not checked (requires elevation)');
  else if (state === 'absent') text = say(locale, '未预置', 'Absent');
  else if (state === 'provisioned' && fourPartVersion.test(report.provisioned_version ?? '')) text = `v${report.provisioned_version}`;
  else text = say(locale, '未确认', 'Unconfirmed');
  return `${say(locale, '整机预置', 'Provisioning')} · ${text}`;
}

function lastScopeLine(locale: string, scope: string | null | undefined): string | null {
  if (scope === null || scope === undefined) return null;
  return scope === 'machine'
    ? say(locale, '上次部署 · 整机预置', 'Last deployment · Machine')
    : say(locale, '上次部署 · 当前用户', 'Last deployment · Current user');
}

// Stage and code come from the history file, which anyone can edit: only the known forms are
// shown, so a summary built from these lines carries no free text.
function lastFailureLine(locale: string, failure: { stage?: string; code?: string } | null | undefined): string | null {
  const stage = failure?.stage ?? '';
  const code = failure?.code ?? '';
  if (!failureStages.has(stage) || !failureCode.test(code)) return null;
  return `${say(locale, '上次失败', 'Last failure')} · ${stage} · ${code}`;
}

export function diagnoseContextLines(zh: boolean, report: DiagnosticsReport): string[] {
  const locale = zh ? 'zh' : 'en';
  const kind = report.installer_kind === undefined
    ? null
    : installerKindLabel(zh, report.installer_kind, report.signature_status, report.task_source);
  const lines = [
    kind,
    accountLine(locale, report.account),
    provisioningLine(locale, report),
    lastScopeLine(locale, report.history?.last_scope),
    lastFailureLine(locale, report.history?.last_failure),
  ];
  return lines.filter((line): line is string => line !== null);
}
