import { describe, expect, it } from 'vitest';
import { normalizeError } from './backend';

describe('normalizeError', () => {
  it.each([
    ['a command error passes through', { code: 'BUSY', message: 'm', hint: 'h' }, 'X', { code: 'BUSY', message: 'm', hint: 'h' }],
    ['a null hint is empty', { code: 'BUSY', message: 'm', hint: null }, 'X', { code: 'BUSY', message: 'm', hint: '' }],
    ['a plain text takes the default code', 'Command x not found', 'X', { code: 'X', message: 'Command x not found', hint: '' }],
    ['nothing is an unknown error', undefined, 'X', { code: 'X', message: 'Unknown error', hint: '' }],
    ['a record without message keeps its string form', { code: 'C' }, 'X', { code: 'X', message: '[object Object]', hint: '' }],
  ])('%s', (_name, input, code, expected) => {
    expect(normalizeError(input, code)).toEqual(expected);
  });

  it('a script exception takes the default code and its message', () => {
    expect(normalizeError(new Error('boom'), 'STARTUP_FAILED')).toEqual({ code: 'STARTUP_FAILED', message: 'boom', hint: '' });
  });
});
