import type { AutoUpdateState } from '../types';
import { pickedLocalPackage } from './constants';
import type { Args, DemoContext } from './context';
import { cmdError, delay } from './delay';
import { effectiveLang, say, type DemoState } from './state';
import type { LanguagePref } from './params';

export function setLanguage({ state }: DemoContext, args: Args): string {
  state.languagePref = String(args.language) as LanguagePref;
  return effectiveLang(state);
}

// An absolute folder: a drive letter with its separator, or a network share.
const absoluteFolder = /^(?:[a-zA-Z]:[\\/]|\\\\[^\\]+\\[^\\]+)/;

export function setPkgDir({ state }: DemoContext, args: Args): string {
  const folder = String(args.path ?? '').trim();
  if (!absoluteFolder.test(folder)) {
    throw cmdError('BAD_DIR', say(state, 'Please enter an absolute path', '请填写绝对路径'), say(state, 'For example: D:\\Downloads', '例如 D:\\Downloads'));
  }
  if (folder !== state.folder) state.position = 0;
  state.folder = folder;
  return folder;
}

export async function pickLocalMsix({ state }: DemoContext): Promise<string> {
  await delay(160);
  state.localMsix = pickedLocalPackage;
  return pickedLocalPackage;
}

export function setLocalMsix({ state }: DemoContext, args: Args): string {
  const path = String(args.path ?? '');
  if (!path.toLowerCase().endsWith('.msix')) {
    throw cmdError('BAD_PACKAGE', say(state, 'Please select an official .msix package file', '请选择 .msix 格式的官方安装包'), path);
  }
  state.localMsix = path;
  return path;
}

export function autoUpdateState(state: DemoState): AutoUpdateState {
  return { mode: state.autoMode, task_ok: state.autoMode !== 'off', days: state.autoDays };
}

export function setAutoUpdate({ state }: DemoContext, args: Args): AutoUpdateState {
  state.autoMode = String(args.mode);
  state.autoDays = typeof args.days === 'number' ? args.days : 1;
  return autoUpdateState(state);
}

export function lastLog(_ctx: DemoContext, args: Args): string {
  const current = '[demo] Current session\n[verify] %USERPROFILE%\\Downloads\\Quillon-x64.msix';
  return args.currentOnly === true ? current : `[demo] Previous session\n${current}`;
}
