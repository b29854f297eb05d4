import { describe, expect, it } from 'vitest';
import type { AppInfo } from '../backend';
import { initialState, type SelfUpdateView, type UiState } from '../store/types';
import { upgradeAdvice, upgradeButtons, upgradeFacts } from './upgradeRules';

function stateWith(view: Partial<SelfUpdateView>, admin = false): UiState {
  return {
    ...initialState('en'),
    app: { version: '1.9.1', admin, cross_account_admin: false } as AppInfo,
    selfUpdate: { enabled: true, current_version: '1.9.1', latest_version: '1.10.0', has_update: true, status: 'checked', ...view },
  };
}

const buttonsOf = (state: UiState) => upgradeButtons('en', upgradeFacts(state)).map((b) => [b.label, b.primary ? 'primary' : 'secondary', b.target ?? '-']);

describe('the installer update page', () => {
  it.each<[string, UiState, string[][]]>([
    ['a signed copy updates itself', stateWith({ build_kind: 'signed' }), [
      ['Releases', 'secondary', 'download:release:1.10.0'], ['Checksums', 'secondary', 'download:checksums:1.10.0'], ['Verify and update', 'primary', '-'],
    ]],
    ['an administrator only gets the instructions', stateWith({ build_kind: 'signed' }, true), [
      ['View upgrade instructions', 'primary', 'download:release:1.10.0'], ['Checksums', 'secondary', 'download:checksums:1.10.0'],
    ]],
    ['a scheduled copy from setup downloads the setup wizard', stateWith({ build_kind: 'scheduled', task_source: 'setup' }), [
      ['Releases', 'secondary', 'download:release:1.10.0'], ['Checksums', 'secondary', 'download:checksums:1.10.0'],
      ['Download setup wizard', 'primary', 'download:setup:1.10.0'],
    ]],
    ['a portable copy downloads the portable file', stateWith({ build_kind: 'portable' }), [
      ['Releases', 'secondary', 'download:release:1.10.0'], ['Checksums', 'secondary', 'download:checksums:1.10.0'],
      ['Download portable EXE', 'primary', 'download:portable:1.10.0'],
    ]],
    ['an unknown kind only links the release', stateWith({ build_kind: 'unknown' }), [
      ['Releases', 'primary', 'download:release:1.10.0'], ['Checksums', 'secondary', 'download:checksums:1.10.0'],
    ]],
    ['no update known yet', stateWith({ build_kind: 'signed', latest_version: null, has_update: false }), [['Releases', 'primary', 'releases']]],
    ['current release', stateWith({ build_kind: 'signed', latest_version: '1.9.1', has_update: false }), [
      ['Releases', 'primary', 'download:release:1.9.1'], ['Checksums', 'secondary', 'download:checksums:1.9.1'],
    ]],
  ])('%s', (_name, state, expected) => {
    expect(buttonsOf(state)).toEqual(expected);
  });

  it.each<[UiState, RegExp]>([
    [stateWith({ build_kind: 'signed' }, true), /^Reopen the helper without elevation/],
    [stateWith({ build_kind: 'scheduled', task_source: 'portable' }), /^Update and reopen the original helper/],
    [stateWith({ build_kind: 'signed' }), /^The helper checks the checksum/],
    [stateWith({ build_kind: 'setup' }), /^Compare the file with the matching checksums/],
    [stateWith({ build_kind: 'portable' }), /^A valid portable signature could not be confirmed/],
    [stateWith({}), /^Check Releases to choose the correct file/],
  ])('advice %#', (state, expected) => {
    expect(upgradeAdvice('en', upgradeFacts(state))).toMatch(expected);
  });
});
