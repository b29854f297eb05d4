import type { InstallOutcome, ProgressStep } from '../types';
import { latestVersion } from './constants';
import type { Args, DemoContext } from './context';
import { cmdError, delay } from './delay';
import { fireOnce, inScenario, say } from './state';

function progress(ctx: DemoContext, event: string, stage: number, text: string, skipped: boolean): void {
  const step: ProgressStep = { stage, text, skipped };
  ctx.bus.emit(event, step);
}

async function provisionForAllUsers(ctx: DemoContext): Promise<InstallOutcome> {
  const { state } = ctx;
  progress(ctx, 'install-progress', 1, '—', true);
  progress(ctx, 'install-progress', 2, say(state, 'Provisioning for all users…', '正在为所有用户预置…'), false);
  await delay(600);
  return { version: latestVersion, provisioned_only: true, already_current: false };
}

async function installForCurrentUser(ctx: DemoContext): Promise<InstallOutcome> {
  const { state, bus } = ctx;
  progress(ctx, 'install-progress', 1, say(state, 'Registering app package for current user…', '正在为当前用户注册应用包…'), false);
  await delay(700);
  progress(ctx, 'install-progress', 2, say(state, 'Skipped machine-wide provisioning (standard user)', '普通权限下跳过整机预置（不影响使用）'), true);
  await delay(320);
  progress(ctx, 'install-progress', 3, say(state, 'Installation complete', '安装完成'), false);
  state.installed = latestVersion;
  if (!state.keepMsix && state.localMsix === null) {
    state.position = 0;
    state.saved[state.arch] = 0;
  }
  state.pending = null;
  if (inScenario(state, 'warning')) bus.emit('install-warning', say(state, 'Provisioning skipped', '已跳过整机预置'));
  return { version: latestVersion, provisioned_only: false, already_current: inScenario(state, 'concurrent') };
}

export async function installPackage(ctx: DemoContext, args: Args): Promise<InstallOutcome> {
  const { state } = ctx;
  if (inScenario(state, 'changed')) {
    state.pending = null;
    state.installed = latestVersion;
    throw cmdError('REGISTRATION_CHANGED', '安装状态已变化', '请重新检查更新。');
  }
  if (state.running) {
    if (args.forceShutdown !== true) {
      throw cmdError(
        'QUILLON_RUNNING',
        say(state, 'Quillon is currently running', 'Quillon 正在运行'),
        say(state, 'Continuing will close the running Quillon app. Please save your work first.', '继续安装将关闭正在运行的 Quillon，请先保存工作。'),
      );
    }
    state.running = false;
  }
  if (args.machineConfirmed === true || inScenario(state, 'provisioned')) return provisionForAllUsers(ctx);
  return installForCurrentUser(ctx);
}

export async function uninstallPackage(ctx: DemoContext): Promise<string[]> {
  const { state } = ctx;
  if (fireOnce(state, 'uninstallUac')) throw cmdError('NEED_ELEVATION', 'Administrator permission required');
  progress(ctx, 'uninstall-progress', 1, say(state, 'Removing app package for all users…', '正在移除 Quillon 应用包…'), false);
  await delay(500);
  state.installed = null;
  return [];
}

export function restartElevated({ state }: DemoContext): never {
  throw cmdError(
    'UAC_CANCELLED',
    say(state, 'Administrator permission was not granted', '未获得管理员权限'),
    say(state, 'Browser demo mode cannot trigger Windows UAC.', '浏览器无法请求 Windows 管理员权限。'),
  );
}

export async function launchApp({ state }: DemoContext): Promise<null> {
  await delay(150);
  if (inScenario(state, 'launch-failed')) {
    throw cmdError('LAUNCH_UNCONFIRMED', say(state, 'Launch unconfirmed. Try the Start menu.', '暂未确认 Quillon 已启动。请从开始菜单打开。'));
  }
  return null;
}
