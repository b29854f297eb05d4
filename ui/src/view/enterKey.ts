import type { InstallerStore } from '../store/InstallerStore';
import { isEnvironmentPassable, needsVersionReview } from '../store/rules';
import type { UiState } from '../store/types';

const controlSelector = 'button, a, input, textarea, select, summary, [role="button"], [role="switch"], [role="radio"], [role="checkbox"]';

// Enter belongs to the control that has focus; only a bare, fresh press outside them is ours.
export function isBareEnter(event: KeyboardEvent): boolean {
  if (event.key !== 'Enter' || event.defaultPrevented || event.isComposing || event.repeat) return false;
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return false;
  const target = event.target;
  return !(target instanceof Element && target.closest(controlSelector));
}

// The screen's main step, when Enter may take it: never an installation the user has to
// review first.
export function enterAction(store: InstallerStore, state: UiState): (() => unknown) | null {
  const screen = state.screen;
  if (screen.step === 'environment' && isEnvironmentPassable(screen)) return () => store.enterDownload();
  if (screen.step === 'download' && state.download.status === 'complete') return () => store.verify();
  if (screen.step === 'verify' && !screen.checking && state.verified && state.mode !== 'download' && !needsVersionReview(state))
    return () => store.install();
  return null;
}
