import { describe, expect, it } from 'vitest';
import type { AppInfo } from '../backend';
import { initialState, type UiState } from '../store/types';
import { buildFeedbackSummary } from './feedbackSummary';
import type { DiagnosticsReport } from './report';

const app: AppInfo = {
  os: 'Windows 11 24H2 (Build 26100)',
  registered_version: '1.2025.301.0',
  version: '1.9.1',
  arch: 'x86_64',
  admin: false,
  cross_account_admin: false,
  auto_update_running: false,
  check_self_update: true,
  keep_msix: false,
  language: 'en',
  effective_lang: 'en',
  local_msix: null,
  pending: null,
};

function stateWith(fields: Partial<UiState>, appFields: Partial<AppInfo> = {}): UiState {
  return { ...initialState('en'), app: { ...app, ...appFields }, ...fields };
}

const failedInstall: UiState['screen'] = {
  step: 'error',
  source: 'install',
  error: { code: 'INSTALL_FAILED', message: 'C:\\Users\\alice failed', hint: '' },
  recovery: 'retry',
};

const report: DiagnosticsReport = {
  installer: '1.9.0',
  os: 'Windows 10 22H2',
  architecture: 'aarch64',
  installed_version: null,
  installer_kind: 'setup',
  signature_status: 'valid',
  checks: [
    { id: 'disk', title: 'Disk', detail: 'C:\\Users\\alice 3 GB', status: 'fail' },
    { id: 'net work', title: 'Net', detail: '', status: 'ok' },
  ],
};

describe('buildFeedbackSummary', () => {
  it.each<[string, UiState, DiagnosticsReport | null, string[]]>([
    ['the welcome screen', stateWith({}), null, [
      'Quillon Installer v1.9.1', 'Windows 11 24H2 (Build 26100) · x64', 'Step · Welcome', 'Installed · v1.2025.301.0',
    ]],
    ['an error screen names its source and code', stateWith({ screen: failedInstall }), null, [
      'Quillon Installer v1.9.1', 'Windows 11 24H2 (Build 26100) · x64', 'Step · Install', 'Error code · INSTALL_FAILED',
      'Installed · v1.2025.301.0',
    ]],
    ['a path as version and an odd system text are masked', stateWith({}, { version: 'C:\\Users\\alice\\x', os: 'Windows (unknown build)', registered_version: 'a b' }), null, [
      'Quillon Installer v?', 'Windows · x64', 'Step · Welcome', 'Installed · v?',
    ]],
    ['a slash is masked too', stateWith({}, { version: '1/9', arch: 'aarch64', registered_version: null }), null, [
      'Quillon Installer v?', 'Windows 11 24H2 (Build 26100) · arm64', 'Step · Welcome',
    ]],
    ['download only with a local package', stateWith({ screen: { step: 'download' }, mode: 'download', targetArch: 'arm64', localPackage: 'D:\\a.msix' }), null, [
      'Quillon Installer v1.9.1', 'Windows 11 24H2 (Build 26100) · x64', 'Step · Download', 'Download source · Local package',
      'Download only · arm64', 'Installed · v1.2025.301.0',
    ]],
    ['uninstall leaves out source and mode', stateWith({ screen: { step: 'uninstalled', warnings: [], removeData: false }, mode: 'download', localPackage: 'x.msix' }), null, [
      'Quillon Installer v1.9.1', 'Windows 11 24H2 (Build 26100) · x64', 'Step · Uninstalling Quillon', 'Installed · v1.2025.301.0',
    ]],
    ['a failed launch', stateWith({ screen: { step: 'complete', warnings: [], version: '1', provisionedOnly: false, alreadyCurrent: false }, launchStatus: 'failed', launchCode: 'LAUNCH_UNCONFIRMED' }), null, [
      'Quillon Installer v1.9.1', 'Windows 11 24H2 (Build 26100) · x64', 'Step · Launch Quillon', 'Error code · LAUNCH_UNCONFIRMED',
      'Installed · v1.2025.301.0',
    ]],
    ['a failed update check on the welcome screen', stateWith({ update: { status: 'failed', error: { code: 'NETWORK', message: '', hint: '' } } }), null, [
      'Quillon Installer v1.9.1', 'Windows 11 24H2 (Build 26100) · x64', 'Step · Welcome', 'Error code · NETWORK', 'Installed · v1.2025.301.0',
    ]],
    ['environment checks and their error', stateWith({ screen: { step: 'environment', checks: [{ id: 'os', title: 'OS', detail: 'x', status: 'warn' }], error: { code: 'CHECK_FAILED', message: '', hint: '' } } }), null, [
      'Quillon Installer v1.9.1', 'Windows 11 24H2 (Build 26100) · x64', 'Step · Check', 'Error code · CHECK_FAILED',
      'Installed · v1.2025.301.0', '', 'Checks', 'os = warn',
    ]],
    ['the report fills in and its null installed version wins', stateWith({ app: null }), report, [
      'Quillon Installer v1.9.0', 'Windows 10 22H2 · arm64', 'Step · Welcome', 'Setup · Valid signature', '', 'Checks', 'disk = fail', '? = ok',
    ]],
  ])('%s', (_name, state, given, expected) => {
    expect(buildFeedbackSummary(state, given).split('\n')).toEqual(expected);
  });

  it('is written in the locale of the state', () => {
    const text = buildFeedbackSummary({ ...stateWith({ screen: failedInstall }), locale: 'zh' }, null);
    expect(text).toContain('\n所在步骤 · 安装\n');
  });
});
