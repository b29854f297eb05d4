// What the desktop shell's injected script puts on every page it hosts.

export type ShellEventHandler = (payload: unknown) => void;

export interface ShellApi {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: ShellEventHandler): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
}

declare global {
  interface Window {
    __QUILLON_SHELL__?: boolean;
    __QUILLON__?: ShellApi;
  }
}

export function hostedByShell(): boolean {
  return window.__QUILLON_SHELL__ === true && window.__QUILLON__ !== undefined;
}

export function shellApi(): ShellApi {
  const api = window.__QUILLON__;
  if (!api) throw new Error('not hosted by the desktop shell');
  return api;
}
