import { describe, expect, it } from 'vitest';
import type { AutoUpdateState } from '../backend';
import { canSaveAutoUpdate, intervalLabel, storedChoice } from './autoUpdateRules';

const notify3: AutoUpdateState = { mode: 'notify', days: 3, task_ok: true };

describe('the save rule of the auto-update page', () => {
  it.each<[string, boolean, string, number, AutoUpdateState | null, boolean]>([
    ['no stored state', false, 'off', 1, null, true],
    ['busy without stored state', true, 'notify', 1, null, false],
    ['unchanged with the task present', false, 'notify', 3, notify3, false],
    ['mode changed', false, 'auto', 3, notify3, true],
    ['days changed', false, 'notify', 7, notify3, true],
    ['busy with a change', true, 'auto', 3, notify3, false],
    ['unchanged with the task missing', false, 'notify', 3, { ...notify3, task_ok: false }, true],
    ['off unchanged needs no task', false, 'off', 1, { mode: 'off', days: 1, task_ok: false }, false],
    ['stored days absent count as 1', false, 'auto', 1, { mode: 'auto', task_ok: true } as AutoUpdateState, false],
  ])('%s', (_name, busy, mode, days, stored, expected) => {
    expect(canSaveAutoUpdate(busy, mode, days, stored)).toBe(expected);
  });

  it('starts from the stored choice, off and daily when nothing is stored', () => {
    expect(storedChoice(null)).toEqual({ mode: 'off', days: 1 });
    expect(storedChoice(notify3)).toEqual({ mode: 'notify', days: 3 });
    expect(storedChoice({ mode: 'weekly', days: 7, task_ok: true })).toEqual({ mode: 'off', days: 7 });
  });

  it.each([
    ['zh', 1, '每天'],
    ['zh', 3, '每 3 天'],
    ['en', 1, 'Daily'],
    ['en', 7, 'Every 7 days'],
  ])('interval %s %d', (locale, days, expected) => {
    expect(intervalLabel(locale, days)).toBe(expected);
  });
});
