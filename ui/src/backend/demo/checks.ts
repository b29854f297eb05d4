import type { CheckStatus, EnvCheck } from '../types';
import { programVersion, storeCatalogHost, suggestedFolder, vendorCdnHost, windowsText } from './constants';
import type { Args, DemoContext } from './context';
import { cmdError, delay } from './delay';
import { fireOnce, inScenario, say, toArch, type DemoState } from './state';

const checkDelay = 420;

function item(id: string, title: string, detail: string, status: CheckStatus): EnvCheck {
  return { id, title, detail, status };
}

function environmentItems(state: DemoState, arch: string, downloadOnly: boolean): EnvCheck[] {
  const label = arch === 'arm64' ? 'ARM64' : 'x64';
  const items = [
    item('os', say(state, 'Operating System', '操作系统'), say(state, 'Windows 11 24H2 (Build 26100), supported', 'Windows 11 24H2（Build 26100），满足要求'), 'ok'),
    item('arch', say(state, 'CPU Architecture', 'CPU 架构'), say(state, `${label}, matched package Quillon-${arch}.msix`, `${label}，已匹配安装包 Quillon-${arch}.msix`), 'ok'),
    item(
      'disk',
      say(state, 'Disk Space', '磁盘空间'),
      downloadOnly
        ? say(state, 'Drive C: 128.4 GB free', 'C: 盘可用 128.4 GB')
        : say(state, 'Drive C: 128.4 GB free (requires ≥ 4 GB)', 'C: 盘可用 128.4 GB（需要 ≥ 4 GB）'),
      'ok',
    ),
    item('appx', say(state, 'Deployment Services', '部署服务'), say(state, 'AppXSvc, ClipSVC, and sideloading policy ready', 'AppXSvc、ClipSVC 与应用旁加载策略正常'), 'ok'),
    item(
      'net',
      say(state, 'Network', '网络连通'),
      say(state, 'Both official sources reachable (Ostrel CDN ~86 ms · Microsoft Store ~94 ms)', '双官方源均可达（Ostrel CDN ~86ms · Microsoft Store ~94ms）'),
      'ok',
    ),
    item(
      'admin',
      say(state, 'Administrator Privileges', '管理员权限'),
      say(state, 'Standard user mode; elevation will be requested once during install if needed', '当前为普通权限：通常可直接为当前用户安装，必要时会请求一次提权'),
      'warn',
    ),
  ];
  return downloadOnly ? items.filter((check) => check.id !== 'appx' && check.id !== 'admin') : items;
}

export async function checkEnv({ state }: DemoContext, args: Args): Promise<EnvCheck[]> {
  await delay(checkDelay);
  return environmentItems(state, toArch(args.arch), args.downloadOnly === true);
}

function adjustForScenario(state: DemoState, checks: EnvCheck[]): EnvCheck[] {
  return checks.map((check) => {
    if (inScenario(state, 'diagnosis-ok') && check.id === 'admin') {
      return { ...check, status: 'ok', detail: say(state, 'Running with administrator privileges', '当前已具备管理员权限') };
    }
    if (!inScenario(state, 'diagnosis-fail')) return check;
    if (check.id === 'disk') return diskItemWhenShort(state, check);
    if (check.id === 'net') {
      return {
        ...check,
        status: 'fail',
        detail: say(
          state,
          'Could not reach either official source (Ostrel CDN or Microsoft Store). Check your network and proxy settings, then run diagnostics again.',
          '无法连接双官方源（Ostrel CDN 与 Microsoft Store 均不可达）。请检查网络和代理设置后重新检测。',
        ),
      };
    }
    return check;
  });
}

function diskItemWhenShort(state: DemoState, check: EnvCheck): EnvCheck {
  if (state.folder.toLowerCase().startsWith('d:')) {
    return {
      ...check,
      status: 'ok',
      detail: say(state, 'Download drive D: 128.4 GB free. System drive C: 3.2 GB free.', '下载盘 D: 可用 128.4 GB，系统盘 C: 可用 3.2 GB'),
    };
  }
  return { ...check, status: 'fail', detail: say(state, 'Drive C: 3.2 GB free (requires ≥ 4 GB)', 'C: 盘可用 3.2 GB（需要 ≥ 4 GB）') };
}

function extraItems(state: DemoState): EnvCheck[] {
  const failing = inScenario(state, 'diagnosis-fail');
  return [
    item('dns', 'DNS', [vendorCdnHost, storeCatalogHost, '4 ms'].join(' · '), 'ok'),
    failing
      ? item(
          'proxy',
          say(state, 'System and environment proxy', '系统与环境代理'),
          say(state, 'Check the configured proxy and its access to Ostrel CDN or Microsoft Store.', '检测到代理配置，请确认代理可用并允许访问 Ostrel CDN 或 Microsoft Store。'),
          'warn',
        )
      : item('proxy', say(state, 'System and environment proxy', '系统与环境代理'), say(state, 'No explicit proxy configuration detected.', '未发现显式代理配置。'), 'ok'),
    item('components', 'PowerShell / Authenticode', say(state, 'Signature and deployment commands available', '签名与应用部署组件可用'), 'ok'),
    item(
      'installed',
      say(state, 'Current user registration', '当前用户注册版本'),
      state.installed ?? say(state, 'No registration detected', '未检测到已注册版本'),
      'ok',
    ),
  ];
}

export async function diagnosticsReport(ctx: DemoContext) {
  const { state } = ctx;
  const base = await checkEnv(ctx, {});
  if (fireOnce(state, 'diagnosisError')) {
    throw cmdError(
      'DIAGNOSIS_FAILED',
      say(state, 'Could not read system information', '无法读取系统信息'),
      say(state, 'Try running diagnostics again in a moment.', '请稍后重新检测。'),
    );
  }
  const checks = [...adjustForScenario(state, base), ...extraItems(state)];
  const diskFailed = checks.some((check) => check.id === 'disk' && check.status === 'fail');
  const elevated = inScenario(state, 'diagnosis-ok');
  return {
    installer_kind: 'portable',
    signature_status: 'unsigned',
    account: elevated ? 'admin' : 'user',
    provisioning: elevated ? 'absent' : 'not_checked',
    installed_version: state.installed,
    history: { last_scope: null, last_failure: null },
    ok: !checks.some((check) => check.status === 'fail'),
    checks,
    suggestion: diskFailed ? suggestedFolder : null,
    os: windowsText,
    architecture: 'x64',
    installer: programVersion,
  };
}
