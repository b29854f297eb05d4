import type { AutoUpdateState } from '../backend';
import { say } from './pairs';

export type AutoMode = 'off' | 'notify' | 'auto';
export const autoModes: readonly AutoMode[] = ['off', 'notify', 'auto'];
export const intervalDays: readonly number[] = [1, 3, 7];

export function isAutoMode(value: string | undefined): value is AutoMode {
  return (autoModes as readonly string[]).includes(value ?? '');
}

// A mode that should run but whose task is gone: saving the same choice re-creates the task.
export function taskMissing(stored: AutoUpdateState | null): boolean {
  return stored !== null && stored.mode !== 'off' && !stored.task_ok;
}

export function storedChoice(stored: AutoUpdateState | null): { mode: AutoMode; days: number } {
  return { mode: isAutoMode(stored?.mode) ? stored.mode : 'off', days: stored?.days ?? 1 };
}

// Save stays off for a choice that would change nothing.
export function canSaveAutoUpdate(busy: boolean, mode: string, days: number, stored: AutoUpdateState | null): boolean {
  if (busy) return false;
  if (stored === null) return true;
  const unchanged = mode === stored.mode && days === (stored.days ?? 1);
  return !unchanged || taskMissing(stored);
}

export function intervalLabel(locale: string, days: number): string {
  if (days === 1) return say(locale, '每天', 'Daily');
  return say(locale, `每 ${days} 天`, `Every ${days} days`);
}

export function intervalGroupLabel(locale: string): string {
  return say(locale, '检查周期', 'Check interval');
}
