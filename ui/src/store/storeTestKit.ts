// Test support: the store on a back end whose every call is recorded, with chosen commands
// answered by the test instead.
import { afterEach, beforeEach, vi } from 'vitest';
import type { UiBackend } from '../backend';
import { createDemoBackend } from '../backend/demo';
import { InstallerStore } from './InstallerStore';

export type Call = [command: string, args: Record<string, unknown> | undefined];
export type Override = (args: Record<string, unknown> | undefined, next: () => Promise<unknown>) => unknown;

export interface Walk {
  store: InstallerStore;
  calls: Call[];
  named: (command: string) => Call[];
}

export function walkOn(search = '', overrides: Record<string, Override> = {}, base: UiBackend = createDemoBackend(search)): Walk {
  const calls: Call[] = [];
  const backend: UiBackend = {
    ...base,
    invoke: <T,>(command: string, args?: Record<string, unknown>) => {
      calls.push([command, args === undefined ? undefined : { ...args }]);
      const next = () => base.invoke(command, args);
      const override = overrides[command];
      return (override ? Promise.resolve().then(() => override(args, next)) : next()) as Promise<T>;
    },
  };
  const store = new InstallerStore(backend, { now: () => Date.now() });
  return { store, calls, named: (command) => calls.filter(([name]) => name === command) };
}

export async function elapse(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
}

export async function started(search = '', overrides: Record<string, Override> = {}): Promise<Walk> {
  const walk = walkOn(search, overrides);
  await walk.store.start();
  await elapse(2000);
  return walk;
}

// The argument keys each command may carry on the wire; none may be null.
export const wireKeys: Record<string, readonly string[]> = {
  app_info: [],
  exit_app: [],
  show_window: ['styled'],
  set_keep_msix: ['enabled'],
  set_self_update_check: ['enabled'],
  take_resume_action: [],
  clear_local_msix: [],
  discard_package: ['mode', 'arch'],
  set_language: ['language'],
  pause_download: [],
  get_pkg_dir: [],
  set_local_msix: ['path'],
  check_env: ['downloadOnly', 'arch'],
  start_download: ['mode', 'arch'],
  verify_package: ['mode', 'arch'],
  install_package: ['forceShutdown', 'allowRepair', 'expectedUpdate', 'firstInstall', 'machineConfirmed'],
  restart_elevated_cmd: ['action', 'expectedUpdate', 'firstInstall'],
  uninstall_package_cmd: ['removeData'],
  launch_app: [],
  get_last_log: ['currentOnly'],
  open_pkg_dir: [],
  set_pkg_dir: ['path'],
  pick_pkg_dir: [],
  pick_local_msix: [],
  check_update: ['fresh'],
  get_auto_update: [],
  set_auto_update: ['mode', 'days'],
  check_self_update: ['manual'],
  update_installer: ['version'],
  open_repo_url: ['target'],
  tools_action: ['action', 'arch', 'value'],
};

// Every recorded call names a known command and sends only its own keys, never null or
// undefined; the flags the table marks as "only when true" are never false.
export function wireProblems(calls: Call[]): string[] {
  const onlyTrue = ['allowRepair', 'firstInstall', 'machineConfirmed'];
  return calls.flatMap(([command, args]) => {
    const allowed = wireKeys[command];
    if (!allowed) return [`unknown command ${command}`];
    return Object.entries(args ?? {}).flatMap(([key, value]) => {
      if (!allowed.includes(key)) return [`${command} sends ${key}`];
      if (value === null || value === undefined) return [`${command} sends ${key} as ${value}`];
      if (onlyTrue.includes(key) && value !== true) return [`${command} sends ${key} ${String(value)}`];
      return [];
    });
  });
}

// Fake timers and a fresh page for every test of a file.
export function useFakeTimersAndPage(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    document.body.innerHTML = '<div id="root"></div>';
  });
  afterEach(() => {
    vi.useRealTimers();
  });
}
