import { describe, expect, it } from 'vitest';
import { walkOn } from '../store/storeTestKit';
import { initialState, type UiState } from '../store/types';
import { enterAction } from './enterKey';

const verified = { signature: 'Valid', publisher: 'P', issuer: 'I', identity: 'Ostrel.Pavik', version: '2.0.0.0', size: 1 };
const checked = (latest: string) => ({
  status: 'checked' as const,
  result: { installed: true, installed_version: '1.0.0.0', latest_version: latest, has_update: true, remote_confirmed: true, note: '' },
});

function verifyScreen(fields: Partial<UiState>): UiState {
  return { ...initialState('en'), ready: true, screen: { step: 'verify', checking: false }, verified, ...fields };
}

describe('Enter as the main step', () => {
  it.each<[string, UiState, boolean]>([
    ['a verified package the check promised', verifyScreen({ update: checked('2.0.0.0') }), true],
    ['a package that needs a version review', verifyScreen({ update: checked('3.0.0.0') }), false],
    ['a verification still running', verifyScreen({ screen: { step: 'verify', checking: true } }), false],
    ['a package saved for download only', verifyScreen({ mode: 'download' }), false],
    ['the welcome screen', { ...initialState('en'), ready: true }, false],
  ])('installs from the verify screen only for %s', (_name, state, installs) => {
    expect(enterAction(walkOn('?lang=en').store, state) !== null).toBe(installs);
  });
});
