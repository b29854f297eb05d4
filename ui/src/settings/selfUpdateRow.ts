import type { UiState } from '../store/types';

// The installer-update row's facts, read the same way by its text, badges and button.
export function selfUpdateFacts(state: UiState) {
  const view = state.selfUpdate;
  const enabled = view?.enabled ?? state.app?.check_self_update ?? true;
  const latest = view?.latest_version ?? null;
  return {
    enabled,
    latest,
    known: enabled && view?.has_update === true && latest !== null && latest !== '',
    failed: view?.status === 'failed',
    current: enabled && latest !== null && latest !== '' && latest === view?.current_version,
  };
}
