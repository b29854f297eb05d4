import { shellApi } from './shellApi';
import type { EventHandler, FileDropNotice, UiBackend } from './types';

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

export function createShellBackend(): UiBackend {
  const api = shellApi();
  const listen = async (event: string, handler: EventHandler) => {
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
