import { describe, expect, it } from 'vitest';
import { initialState, type Screen, type UiState } from '../store/types';
import { isPageIdle, stepStates } from './steps';

const cmdError = { code: 'X', message: 'm', hint: '' };

function on(screen: Screen, fields: Partial<UiState> = {}): UiState {
  return { ...initialState('en'), ready: true, screen, ...fields };
}

const states = (state: UiState) => stepStates(state).map((item) => item.state).join(',');

describe('the step sidebar', () => {
  it.each<[string, UiState, string]>([
    ['welcome', on({ step: 'welcome' }), 'current,pending,pending,pending,pending,pending'],
    ['a running check', on({ step: 'environment', checks: null }), 'done,current,pending,pending,pending,pending'],
    ['the finish', on({ step: 'complete', warnings: [], version: '1', provisionedOnly: false, alreadyCurrent: false }), 'done,done,done,done,done,done'],
    ['a failed download', on({ step: 'error', source: 'download', error: cmdError, recovery: 'retry' }), 'done,done,error,pending,pending,pending'],
    ['a failed uninstall', on({ step: 'error', source: 'uninstall', error: cmdError, recovery: 'reconfirm' }), 'pending,pending,pending,pending,pending,pending'],
    ['uninstalling', on({ step: 'uninstall', text: '', removeData: false, elevation: null }), 'current,pending,pending,pending,pending,pending'],
    ['a local package being verified', on({ step: 'verify', checking: true }, { localPackage: 'D:\\a.msix' }), 'done,pending,pending,current,pending,pending'],
    ['a download-only run', on({ step: 'verify', checking: false }, { mode: 'download' }), 'done,done,done,current'],
  ])('marks the steps on %s', (_name, state, expected) => {
    expect(states(state)).toBe(expected);
  });

  it.each<[string, UiState, boolean]>([
    ['welcome', on({ step: 'welcome' }), true],
    ['welcome before the first answer', on({ step: 'welcome' }, { ready: false }), false],
    ['a running download', on({ step: 'download' }, { download: { ...initialState('en').download, status: 'running' } }), false],
    ['a paused download', on({ step: 'download' }, { download: { ...initialState('en').download, status: 'paused' } }), true],
    ['a running check', on({ step: 'environment', checks: null }), false],
    ['a verification', on({ step: 'verify', checking: true }), false],
    ['a launch', on({ step: 'welcome' }, { launchStatus: 'pending' }), false],
  ])('lets the top bar work on %s only while nothing runs', (_name, state, idle) => {
    expect(isPageIdle(state)).toBe(idle);
  });
});
