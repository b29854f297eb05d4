import type { CmdError } from './types';

// `in` looks along the prototype chain too, so a script exception's inherited message counts.
function has(value: object, key: string): boolean {
  return key in value;
}

function hintOf(error: object): string {
  const hint = (error as { hint?: unknown }).hint;
  return has(error, 'hint') && hint !== null && hint !== undefined ? String(hint) : '';
}

// Whatever a failed call rejects with becomes the record the interface shows: a command's own
// error passes through; a shell text, an exception or a stray value takes the caller's code.
export function normalizeError(error: unknown, defaultCode = 'UNKNOWN'): CmdError {
  if (typeof error === 'object' && error !== null && has(error, 'message')) {
    const record = error as { code?: unknown; message?: unknown };
    return {
      code: has(error, 'code') ? String(record.code) : defaultCode,
      message: String(record.message),
      hint: hintOf(error),
    };
  }
  return {
    code: defaultCode,
    message: error === null || error === undefined ? 'Unknown error' : String(error),
    hint: '',
  };
}
