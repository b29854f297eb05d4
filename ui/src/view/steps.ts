import type { UiState } from '../store/types';

export type StepId = 'welcome' | 'environment' | 'download' | 'verify' | 'install' | 'complete';
export type StepState = 'pending' | 'current' | 'done' | 'error';

export const stepOrder: readonly StepId[] = ['welcome', 'environment', 'download', 'verify', 'install', 'complete'];
const downloadOnlySteps: readonly StepId[] = ['welcome', 'environment', 'download', 'verify'];

export function visibleSteps(state: UiState): readonly StepId[] {
  return state.mode === 'download' ? downloadOnlySteps : stepOrder;
}

// The step the sidebar marks: an error belongs to the step that failed, and uninstalling starts
// from the welcome screen; an uninstall error has no step of its own.
export function currentStep(state: UiState): StepId | null {
  const screen = state.screen;
  if (screen.step === 'error') return screen.source === 'uninstall' ? null : screen.source;
  if (screen.step === 'uninstall' || screen.step === 'uninstalled') return 'welcome';
  return screen.step;
}

export function stepStates(state: UiState): Array<{ step: StepId; state: StepState }> {
  const steps = visibleSteps(state);
  const current = currentStep(state);
  const currentIndex = current === null ? -1 : steps.indexOf(current);
  const onError = state.screen.step === 'error';
  const complete = state.screen.step === 'complete';
  // A chosen local package skipped the check and the download: they were never done.
  const skipped = (step: StepId) => state.localPackage !== null && (step === 'environment' || step === 'download');
  return steps.map((step, index) => {
    if (index === currentIndex && onError) return { step, state: 'error' };
    if (index === currentIndex && complete) return { step, state: 'done' };
    if (index === currentIndex) return { step, state: 'current' };
    if (index < currentIndex && !skipped(step)) return { step, state: 'done' };
    return { step, state: 'pending' };
  });
}

// The top bar's buttons work only while nothing is running that they could disturb.
export function isPageIdle(state: UiState): boolean {
  if (!state.ready || state.launchStatus === 'pending' || state.app?.auto_update_running) return false;
  const screen = state.screen;
  switch (screen.step) {
    case 'welcome':
    case 'error':
    case 'uninstalled':
      return true;
    case 'environment':
      return screen.checks !== null || screen.error !== undefined;
    case 'download':
      return state.download.status === 'paused';
    case 'verify':
      return !screen.checking;
    default:
      return false;
  }
}
