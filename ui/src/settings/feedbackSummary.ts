import type { EnvCheck } from '../backend';
import { getStrings, type StringTable } from '../i18n';
import type { UiState } from '../store/types';
import { diagnoseContextLines } from './diagnoseContext';
import type { DiagnosticsReport } from './report';

// Whatever reaches a summary from the state or the report must be a plain token: a path, a
// user name or a sentence would carry personal data into a public issue.
const plainToken = /^[A-Za-z0-9_.-]{1,64}$/;
const knownWindows = /^Windows 1[01](?: [A-Za-z0-9_.-]+)?(?: \(Build \d+\))?$/;

export function tokenOrMark(value: unknown): string {
  const text = value === null || value === undefined ? '' : String(value);
  return plainToken.test(text) ? text : '?';
}

function windowsText(text: string | undefined): string {
  return text !== undefined && knownWindows.test(text) ? text : 'Windows';
}

function archName(arch: string | undefined): string | undefined {
  if (arch === 'x86_64') return 'x64';
  if (arch === 'aarch64') return 'arm64';
  return arch;
}

type Step = Exclude<UiState['screen']['step'], 'error'>;

function stepInQuestion(state: UiState): Step {
  const screen = state.screen;
  return screen.step === 'error' ? screen.source : screen.step;
}

function stepLabel(state: UiState, step: Step, t: StringTable): string {
  if (state.launchStatus === 'failed') return t.footer.launchQuillon;
  if (step === 'uninstall' || step === 'uninstalled') return t.uninstallScreen.title;
  return t.steps[step];
}

function errorCode(state: UiState): string | undefined {
  const screen = state.screen;
  if (screen.step === 'error') return screen.error.code;
  if (screen.step === 'environment' && screen.error) return screen.error.code;
  if (state.launchStatus === 'failed' && state.launchCode) return state.launchCode;
  if (screen.step === 'welcome' && state.update.status === 'failed') return state.update.error.code;
  return undefined;
}

// The report's field wins even when it holds null: the report is the fresher reading.
function installedVersion(state: UiState, report: DiagnosticsReport | null): string | null | undefined {
  if (report && 'installed_version' in report) return report.installed_version;
  return state.app?.registered_version;
}

function checksOnView(state: UiState, report: DiagnosticsReport | null): EnvCheck[] {
  if (report?.checks) return report.checks;
  return state.screen.step === 'environment' ? (state.screen.checks ?? []) : [];
}

export function buildFeedbackSummary(state: UiState, report: DiagnosticsReport | null): string {
  const t = getStrings(state.locale);
  const arch = archName(state.app?.arch ?? report?.architecture);
  const step = stepInQuestion(state);
  const lines = [
    `Quillon Installer v${tokenOrMark(state.app?.version ?? report?.installer)}`,
    `${windowsText(report?.os ?? state.app?.os)} · ${tokenOrMark(arch)}`,
    `${t.feedbackPreview.stage} · ${stepLabel(state, step, t)}`,
  ];
  if (step !== 'uninstall' && step !== 'uninstalled') {
    if (state.localPackage !== null) lines.push(`${t.feedbackPreview.source} · ${t.verify.localBadge}`);
    if (state.mode === 'download') lines.push(`${t.footer.downloadOnly} · ${tokenOrMark(state.targetArch ?? arch)}`);
  }
  const code = errorCode(state);
  if (code !== undefined) lines.push(`${t.feedbackPreview.code} · ${tokenOrMark(code)}`);
  const installed = installedVersion(state, report);
  if (installed !== null && installed !== undefined) lines.push(`${t.welcome.localPrefix} · v${tokenOrMark(installed)}`);
  if (report) lines.push(...diagnoseContextLines(state.locale === 'zh', report));
  const checks = checksOnView(state, report);
  if (checks.length > 0) {
    lines.push('', t.feedbackPreview.checks, ...checks.map((check) => `${tokenOrMark(check.id)} = ${tokenOrMark(check.status)}`));
  }
  return lines.join('\n');
}
