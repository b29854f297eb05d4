import { appInfo } from './appInfo';
import { checkEnv } from './checks';
import type { Handler } from './context';
import { autoUpdateState, lastLog, pickLocalMsix, setAutoUpdate, setLanguage, setLocalMsix, setPkgDir } from './settings';
import { discardPackage, pauseDownload, startDownload } from './download';
import { installPackage, launchApp, restartElevated, uninstallPackage } from './install';
import { openRepoUrl } from './links';
import { inScenario, say } from './state';
import { toolsAction } from './tools';
import { checkSelfUpdate, checkUpdate, verifyPackage } from './updates';

// The 31 commands of the native side, answered from the sample state.
export const commands: Record<string, Handler> = {
  app_info: appInfo,
  exit_app: () => null,
  show_window: (_ctx, args) => {
    const root = document.getElementById('root') ?? document.documentElement;
    root.dataset.uiReady = String(args.styled);
    return null;
  },
  set_keep_msix: ({ state }, args) => {
    state.keepMsix = args.enabled === true;
    return null;
  },
  set_self_update_check: ({ state }, args) => {
    state.selfUpdateCheck = args.enabled === true;
    return null;
  },
  take_resume_action: ({ state }) => (inScenario(state, 'cross-account') ? 'install' : null),
  clear_local_msix: ({ state }) => {
    state.localMsix = null;
    return null;
  },
  discard_package: discardPackage,
  set_language: setLanguage,
  pause_download: pauseDownload,
  get_pkg_dir: ({ state }) => state.folder,
  set_local_msix: setLocalMsix,
  check_env: checkEnv,
  start_download: startDownload,
  verify_package: verifyPackage,
  install_package: installPackage,
  restart_elevated_cmd: restartElevated,
  uninstall_package_cmd: uninstallPackage,
  launch_app: launchApp,
  get_last_log: lastLog,
  open_pkg_dir: () => null,
  set_pkg_dir: setPkgDir,
  pick_pkg_dir: () => null,
  pick_local_msix: pickLocalMsix,
  check_update: checkUpdate,
  get_auto_update: ({ state }) => autoUpdateState(state),
  set_auto_update: setAutoUpdate,
  check_self_update: checkSelfUpdate,
  update_installer: ({ state }) => {
    throw new Error(say(state, 'Updates disabled in demo mode', '演示模式无法升级'));
  },
  open_repo_url: openRepoUrl,
  tools_action: toolsAction,
};
