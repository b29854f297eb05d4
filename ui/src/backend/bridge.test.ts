import { describe, expect, it } from 'vitest';
import { normalizeError } from './index';

describe('normalizeError', () => {
  it.each([
    ['a command error passes through', { code: 'BUSY', message: 'm', hint: 'h' }, 'X', { code: 'BUSY', message: 'm', hint: 'h' }],
    ['a null hint is empty', { code: 'BUSY', message: 'm', hint: null }, 'X', { code: 'BUSY', message: 'm', hint: '' }],
    ['a plain text takes the default code', 'Command x not found', 'X', { code: 'X', message: 'Command x not found', hint: '' }],
    ['nothing is an unknown error', undefined, 'X', { code: 'X', message: 'Unknown error', hint: '' }],
    ['a record without message keeps its string form', { code: 'C' }, 'X', { code: 'X', message: '[object Object]', hint: '' }],
    ['an inherited message counts', Object.create({ message: 'up', code: 7 }), 'X', { code: '7', message: 'up', hint: '' }],
    ['an undefined hint is empty', { message: 'm', hint: undefined }, 'X', { code: 'X', message: 'm', hint: '' }],
    ['fields are turned into text', { code: 404, message: 12, hint: false }, 'X', { code: '404', message: '12', hint: 'false' }],
    ['null is an unknown error', null, 'X', { code: 'X', message: 'Unknown error', hint: '' }],
    ['a number keeps its text', 42, 'X', { code: 'X', message: '42', hint: '' }],
  ])('%s', (_name, input, code, expected) => {
    expect(normalizeError(input, code)).toEqual(expected);
  });

  it('a script exception takes the default code and its message', () => {
    expect(normalizeError(new Error('boom'), 'STARTUP_FAILED')).toEqual({ code: 'STARTUP_FAILED', message: 'boom', hint: '' });
  });

  it('without a default code the code is UNKNOWN', () => {
    expect(normalizeError('x').code).toBe('UNKNOWN');
  });
});

describe('the shell bridge', () => {
  it('sends an empty record without arguments and translates the drag events', async () => {
    const handlers = new Map<string, (payload: unknown) => void>();
    const calls: Array<[string, unknown]> = [];
    window.__QUILLON__ = {
      invoke: async (command, args) => {
        calls.push([command, args]);
        return null;
      },
      listen: async (event, handler) => {
        handlers.set(event, handler);
        return handlers.size;
      },
      unlisten: async (event) => {
        handlers.delete(event);
      },
    };
    window.__QUILLON_SHELL__ = true;
    const { createBackend } = await import('./index');
    const backend = await createBackend();
    expect(backend.demo).toBe(false);
    await backend.invoke('app_info');
    expect(calls).toEqual([['app_info', {}]]);

    const notices: unknown[] = [];
    const stop = await backend.onFileDrop((notice) => notices.push(notice));
    handlers.get('shell://drag-enter')!({});
    handlers.get('shell://drag-over')!({ position: { x: 1, y: 2 } });
    handlers.get('shell://drag-drop')!({ paths: ['/home/u/Quillon.msix'], position: { x: 1, y: 2 } });
    handlers.get('shell://drag-leave')!({});
    expect(notices).toEqual([
      { type: 'over' },
      { type: 'over' },
      { type: 'drop', paths: ['/home/u/Quillon.msix'] },
      { type: 'leave' },
    ]);
    stop();
    await Promise.resolve();
    expect(handlers.size).toBe(0);
  });
});
