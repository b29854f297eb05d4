import type { Arch, Pending } from '../types';
import { detectLocale } from '../../i18n';
import { defaultInstalledVersion, initialFolder, latestVersion } from './constants';
import type { DemoParams, LanguagePref, Scenario } from './params';

// Failures that happen once per page load, so the interface's retry paths can be walked.
export interface OneShots {
  component: boolean;
  corrupt: boolean;
  diagnosisError: boolean;
  uninstallUac: boolean;
  helperOffline: boolean;
  hiccup: boolean;
}

export interface DemoState {
  params: DemoParams;
  languagePref: LanguagePref;
  position: number;
  timer: ReturnType<typeof setTimeout> | null;
  folder: string;
  keepMsix: boolean;
  localMsix: string | null;
  installed: string | null;
  autoMode: string;
  autoDays: number;
  selfUpdateCheck: boolean;
  limit: number;
  arch: Arch;
  saved: Record<Arch, number>;
  pending: Pending | null;
  running: boolean;
  armed: OneShots;
}

export function nowSeconds(): number {
  return Math.floor(Date.now() / 1000);
}

function installedAtStart(scenario: Scenario | null): string | null {
  if (scenario === 'first') return null;
  if (scenario === 'current' || scenario === 'offline') return latestVersion;
  return defaultInstalledVersion;
}

function armOneShots(scenario: Scenario | null): OneShots {
  const is = (...names: Scenario[]) => scenario !== null && names.includes(scenario);
  return {
    component: is('component'),
    corrupt: is('corrupt'),
    diagnosisError: is('diagnosis-error'),
    uninstallUac: is('uninstall-uac'),
    helperOffline: is('helper-offline'),
    hiccup: is('retry', 'fallback', 'restart', 'stall'),
  };
}

export function createDemoState(params: DemoParams): DemoState {
  return {
    params,
    languagePref: params.lang,
    position: 0,
    timer: null,
    folder: initialFolder,
    keepMsix: false,
    localMsix: null,
    installed: installedAtStart(params.scenario),
    autoMode: 'off',
    autoDays: 1,
    selfUpdateCheck: true,
    limit: 0,
    arch: 'x64',
    saved: { x64: 0, arm64: 0 },
    pending: params.pending
      ? { arch: 'x64', mode: 'download', phase: 'download', time: nowSeconds(), directory: initialFolder }
      : null,
    running: params.running,
    armed: armOneShots(params.scenario),
  };
}

export function effectiveLang(state: DemoState): 'zh' | 'en' {
  return state.languagePref === 'auto' ? detectLocale() : state.languagePref;
}

// Texts of the native side arrive in its effective language: English first, Chinese second.
export function say(state: DemoState, en: string, zh: string): string {
  return effectiveLang(state) === 'en' ? en : zh;
}

export function inScenario(state: DemoState, ...names: Scenario[]): boolean {
  return state.params.scenario !== null && names.includes(state.params.scenario);
}

// Takes a one-shot failure: true the first time only.
export function fireOnce(state: DemoState, shot: keyof OneShots): boolean {
  if (!state.armed[shot]) return false;
  state.armed[shot] = false;
  return true;
}

export function toArch(value: unknown): Arch {
  return value === 'arm64' ? 'arm64' : 'x64';
}
