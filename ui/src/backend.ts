import { hostedByShell, shellApi } from './shellApi';

export interface FileDropNotice {
  type: 'over' | 'drop' | 'leave';
  paths?: string[];
}

export interface UiBackend {
  demo: boolean;
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  onFileDrop(handler: (notice: FileDropNotice) => void): Promise<() => void>;
}

export interface UiError {
  code: string;
  message: string;
  hint: string;
}

// The shell's own drag-and-drop events and the notice each becomes.
const dragEvents: ReadonlyArray<[string, (payload: unknown) => FileDropNotice]> = [
  ['shell://drag-enter', () => ({ type: 'over' })],
  ['shell://drag-over', () => ({ type: 'over' })],
  ['shell://drag-drop', (payload) => ({ type: 'drop', paths: dropPaths(payload) })],
  ['shell://drag-leave', () => ({ type: 'leave' })],
];

function dropPaths(payload: unknown): string[] {
  const paths = (payload as { paths?: unknown } | null)?.paths;
  return Array.isArray(paths) ? paths.filter((p): p is string => typeof p === 'string') : [];
}

function createShellBackend(): UiBackend {
  const api = shellApi();
  const listen = async (event: string, handler: (payload: unknown) => void) => {
    const id = await api.listen(event, handler);
    return () => {
      void api.unlisten(event, id).catch(() => undefined);
    };
  };
  return {
    demo: false,
    invoke: <T,>(command: string, args?: Record<string, unknown>) => api.invoke(command, args ?? {}) as Promise<T>,
    listen,
    onFileDrop: async (handler) => {
      const stops = await Promise.all(dragEvents.map(([event, toNotice]) => listen(event, (p) => handler(toNotice(p)))));
      return () => stops.forEach((stop) => stop());
    },
  };
}

export async function createBackend(): Promise<UiBackend> {
  if (hostedByShell()) return createShellBackend();
  const demo = await import('./demo');
  return demo.createDemoBackend();
}

function hasProperty(value: object, key: string): boolean {
  return key in value;
}

export function normalizeError(error: unknown, defaultCode = 'UNKNOWN'): UiError {
  if (typeof error === 'object' && error !== null && hasProperty(error, 'message')) {
    const record = error as { code?: unknown; message?: unknown; hint?: unknown };
    const hint = hasProperty(error, 'hint') && record.hint !== null && record.hint !== undefined ? String(record.hint) : '';
    return {
      code: hasProperty(error, 'code') ? String(record.code) : defaultCode,
      message: String(record.message),
      hint,
    };
  }
  return {
    code: defaultCode,
    message: error === null || error === undefined ? 'Unknown error' : String(error),
    hint: '',
  };
}
