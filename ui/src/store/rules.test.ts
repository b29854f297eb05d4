import { describe, expect, it } from 'vitest';
import type { UpdateStatus } from '../backend';
import { choosePrimaryAction, compareVersions, isEnvironmentPassable, lastPathPart, needsVersionReview, packagePathIn } from './rules';
import { addSample, speedOf } from './ops/speed';
import { initialState, type UiState } from './types';

describe('compareVersions', () => {
  it.each([
    ['2.0.0.0', '1.9.9.9', true],
    ['26.1209.2770.0', '1.2025.301.0', true],
    ['1.0.0.0', '1.0.0.0', false],
    ['1.0.0.0', '1.0.0.1', false],
    ['1.0.0', '0.9.0', false],
    ['65536.0.0.0', '1.0.0.0', false],
    ['123456.0.0.0', '1.0.0.0', false],
    ['v2.0.0.0', '1.0.0.0', false],
    [null, '1.0.0.0', false],
    ['2.0.0.0', undefined, false],
  ])('%s > %s is %s', (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
  });
});

const check = (fields: Partial<UpdateStatus>): UpdateStatus => ({
  installed: true,
  installed_version: '1.0.0.0',
  latest_version: '2.0.0.0',
  has_update: true,
  remote_confirmed: true,
  note: '',
  ...fields,
});

function stateWith(fields: Partial<UiState>): UiState {
  return { ...initialState('zh'), ready: true, ...fields };
}

const pkg = (version: string) => ({ signature: 'Valid', publisher: 'p', issuer: 'i', identity: 'id', version, size: 1 });

describe('needsVersionReview', () => {
  it.each([
    ['nothing verified', {}, false],
    ['the confirmed newest version', { verified: pkg('2.0.0.0'), update: { status: 'checked', result: check({}) } }, false],
    ['another version than the newest', { verified: pkg('1.5.0.0'), update: { status: 'checked', result: check({}) } }, true],
    ['an unconfirmed upgrade', { verified: pkg('2.0.0.0'), update: { status: 'checked', result: check({ remote_confirmed: false }) } }, true],
    ['no update result but an installed app', { verified: pkg('2.0.0.0'), app: { registered_version: '1.0.0.0' } }, true],
    ['a first installation', { verified: pkg('2.0.0.0'), update: { status: 'checked', result: check({ installed: false, installed_version: null }) } }, false],
    ['download only', { verified: pkg('1.0.0.0'), mode: 'download', update: { status: 'checked', result: check({}) } }, false],
    ['a local package', { verified: pkg('1.0.0.0'), localPackage: 'D:\\a.msix', update: { status: 'checked', result: check({}) } }, false],
  ] as Array<[string, Partial<UiState>, boolean]>)('%s', (_name, fields, expected) => {
    expect(needsVersionReview(stateWith(fields))).toBe(expected);
  });
});

describe('choosePrimaryAction', () => {
  const pending = { arch: 'x64', mode: 'download', phase: 'download', directory: 'C:\\q', time: 1 };
  it.each([
    ['cross-account without a download task', { app: { cross_account_admin: true }, update: { status: 'checked', result: check({}) } }, 'guided'],
    ['cross-account with a download task', { app: { cross_account_admin: true }, pending }, 'resume'],
    ['a pending task', { pending }, 'resume'],
    ['a confirmed upgrade', { update: { status: 'checked', result: check({}) } }, 'update'],
    ['installed and current', { update: { status: 'checked', result: check({ has_update: false }) } }, 'open'],
    ['installed before any answer', { app: { registered_version: '1.0.0.0' }, update: { status: 'idle' } }, 'open'],
    ['checking', { update: { status: 'checking' } }, 'guided'],
    ['a failed check', { update: { status: 'failed', error: { code: 'X', message: 'm', hint: '' } } }, 'guided'],
    ['nothing installed', { update: { status: 'checked', result: check({ installed: false, installed_version: null }) } }, 'install'],
    ['skipped check, nothing known', { update: { status: 'idle' } }, 'install'],
  ] as Array<[string, Partial<UiState>, string]>)('%s', (_name, fields, expected) => {
    expect(choosePrimaryAction(stateWith(fields))).toBe(expected);
  });
});

describe('isEnvironmentPassable', () => {
  const item = (status: 'ok' | 'warn' | 'fail') => ({ id: 'x', title: 't', detail: 'd', status });
  it.each([
    [{ step: 'environment', checks: [item('ok'), item('warn')] }, true],
    [{ step: 'environment', checks: [item('ok'), item('fail')] }, false],
    [{ step: 'environment', checks: [] }, false],
    [{ step: 'environment', checks: null }, false],
    [{ step: 'welcome' }, false],
  ] as const)('%j is %s', (screen, expected) => {
    expect(isEnvironmentPassable(screen as never)).toBe(expected);
  });
});

describe('paths', () => {
  it.each([
    ['C:\\Users\\demo\\Q', 'Quillon-x64.msix', 'C:\\Users\\demo\\Q\\Quillon-x64.msix'],
    ['D:', 'Quillon-x64.msix', 'D:\\Quillon-x64.msix'],
    ['D:\\', 'Quillon-x64.msix', 'D:\\Quillon-x64.msix'],
    ['\\\\server\\share', 'a.msix', '\\\\server\\share\\a.msix'],
    ['/home/u/packages', 'Quillon-arm64.msix', '/home/u/packages/Quillon-arm64.msix'],
    ['/home/u/packages/', 'a.msix', '/home/u/packages/a.msix'],
  ])('%s joined with %s', (folder, file, expected) => {
    expect(packagePathIn(folder, file)).toBe(expected);
  });

  it.each([
    ['C:\\q\\Quillon-x64.msix', 'Quillon-x64.msix'],
    ['/home/u/Quillon-arm64.msix', 'Quillon-arm64.msix'],
    ['C:\\q\\', null],
    ['', null],
  ])('the file name of %j', (path, expected) => {
    expect(lastPathPart(path)).toBe(expected);
  });
});

describe('the speed window', () => {
  const run = (points: Array<[number, number]>) => points.reduce((samples, [time, bytes]) => addSample(samples, time, bytes), [] as ReturnType<typeof addSample>);
  it.each([
    ['one sample', [[0, 100]], 0],
    ['one MiB in a second', [[0, 0], [1000, 1048576]], 1048576],
    ['no time passed', [[5, 0], [5, 100]], 0],
    ['a backwards jump starts again', [[0, 0], [1000, 5000], [2000, 100]], 0],
    ['old samples leave while more than two remain', [[0, 0], [1000, 1000], [6500, 12000]], 2000],
    ['two old samples both stay', [[0, 0], [9000, 9000]], 1000],
  ] as Array<[string, Array<[number, number]>, number]>)('%s', (_name, points, expected) => {
    expect(speedOf(run(points))).toBe(expected);
  });
});
