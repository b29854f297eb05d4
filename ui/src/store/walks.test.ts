import { describe, expect, it } from 'vitest';
import { elapse, started, useFakeTimersAndPage, walkOn, wireProblems, type Walk } from './storeTestKit';
import { choosePrimaryAction } from './rules';

useFakeTimersAndPage();

const latest = '26.1209.2770.0';
const screenOf = (walk: Walk) => walk.store.getSnapshot().screen;

async function oneClick(walk: Walk, ms = 6000): Promise<void> {
  void walk.store.begin('quick');
  await elapse(ms);
}

describe('walks through the demonstration back end', () => {
  it('updates by default, sending exactly the records of the argument table', async () => {
    const walk = await started();
    expect(choosePrimaryAction(walk.store.getSnapshot())).toBe('update');
    await oneClick(walk);
    expect(screenOf(walk)).toMatchObject({ step: 'complete', version: latest, provisionedOnly: false, alreadyCurrent: false });
    expect(walk.calls).toEqual([
      ['app_info', undefined],
      ['take_resume_action', undefined],
      ['get_pkg_dir', undefined],
      ['check_update', { fresh: false }],
      ['check_self_update', { manual: false }],
      ['show_window', { styled: false }],
      ['check_env', { downloadOnly: false }],
      ['start_download', { mode: 'quick' }],
      ['verify_package', { mode: 'quick' }],
      ['install_package', { forceShutdown: false, expectedUpdate: latest }],
    ]);
    expect(walk.store.getSnapshot().update).toEqual({ status: 'idle' });
    expect(walk.store.getSnapshot().app?.registered_version).toBe(latest);
  });

  it('installs for the first time with firstInstall', async () => {
    const walk = await started('?scenario=first');
    expect(choosePrimaryAction(walk.store.getSnapshot())).toBe('install');
    await oneClick(walk);
    expect(walk.named('install_package')).toEqual([['install_package', { forceShutdown: false, firstInstall: true }]]);
    expect(screenOf(walk).step).toBe('complete');
    expect(wireProblems(walk.calls)).toEqual([]);
  });

  it('stops at verify with the version review when the package is the installed version', async () => {
    const walk = await started('?scenario=same-version');
    await oneClick(walk);
    expect(screenOf(walk)).toEqual({ step: 'verify', checking: false });
    expect(walk.store.getSnapshot()).toMatchObject({ mode: 'guided', verified: { version: '1.2025.301.0' } });
    expect(walk.named('install_package')).toEqual([]);
  });

  it('offers a new download after a corrupt package, then succeeds', async () => {
    const walk = await started('?scenario=corrupt');
    await oneClick(walk);
    const failed = screenOf(walk);
    expect(failed).toMatchObject({ step: 'error', source: 'verify', recovery: 'redownload', error: { code: 'BAD_SIGNATURE', message: 'Authenticode', hint: 'HashMismatch' } });
    expect(walk.store.getSnapshot().mode).toBe('guided');
    void (failed.step === 'error' && failed.retry?.());
    await elapse(4000);
    expect(walk.named('discard_package')).toEqual([['discard_package', { mode: 'guided' }]]);
    expect(walk.named('start_download')).toHaveLength(2);
    expect(screenOf(walk)).toEqual({ step: 'verify', checking: false });
    void walk.store.install();
    await elapse(2000);
    expect(screenOf(walk).step).toBe('complete');
    expect(walk.named('install_package')).toEqual([['install_package', { forceShutdown: false }]]);
  });

  it('asks to close a running app, then installs with forceShutdown', async () => {
    const walk = await started('?running=1');
    await oneClick(walk);
    const asking = screenOf(walk);
    expect(asking).toMatchObject({ step: 'install', confirmClose: true, progress: { stage: 0, text: walk.store.strings.install.waitingConfirmText } });
    void walk.store.confirmCloseAndInstall();
    await elapse(2000);
    expect(walk.named('install_package')).toEqual([
      ['install_package', { forceShutdown: false, expectedUpdate: latest }],
      ['install_package', { forceShutdown: true, expectedUpdate: latest }],
    ]);
    expect(screenOf(walk).step).toBe('complete');
  });

  it('shows the network recovery with speed 0 while a download retries', async () => {
    const walk = await started('?scenario=retry');
    void walk.store.begin('download');
    await elapse(420 + 190 + 2 * 170 + 10);
    expect(walk.store.getSnapshot().download).toMatchObject({
      status: 'running',
      speed: 0,
      downloaded: 168 * 1024 * 1024,
      network: { phase: 'retrying', retry: 1, max_retries: 8, delay_ms: 3000, saved: 168 * 1024 * 1024 },
    });
    await elapse(3000);
    expect(walk.store.getSnapshot().download.network).toBeUndefined();
    await elapse(3000);
    expect(walk.store.getSnapshot().download.status).toBe('complete');
  });

  it('keeps a stalled download without a recovery status until it resumes', async () => {
    const walk = await started('?scenario=stall');
    void walk.store.begin('download');
    await elapse(420 + 190 + 2 * 170 + 10);
    const stalled = walk.store.getSnapshot().download;
    expect(stalled).toMatchObject({ status: 'running', downloaded: 168 * 1024 * 1024 });
    expect(stalled.network).toBeUndefined();
    await elapse(7900);
    expect(walk.store.getSnapshot().download).toBe(stalled);
    await elapse(3000);
    expect(walk.store.getSnapshot().download.status).toBe('complete');
  });

  it('completes while pausing, turns the run step by step and does not verify by itself', async () => {
    const walk = await started('?scenario=pause-at-end');
    void walk.store.begin('quick');
    await elapse(420 + 190 + 170 + 10);
    expect(walk.store.getSnapshot().download.status).toBe('running');
    await walk.store.pauseDownload();
    await elapse(1000);
    expect(walk.store.getSnapshot()).toMatchObject({ mode: 'guided', screen: { step: 'download' }, download: { status: 'complete', completedWhilePausing: true, percent: 100 } });
    expect(walk.named('verify_package')).toEqual([]);
  });

  it('asks an administrator for the scope before installing', async () => {
    const walk = await started('?scenario=admin');
    await oneClick(walk);
    expect(screenOf(walk)).toMatchObject({ step: 'install', elevation: 'scope' });
    expect(walk.named('install_package')).toEqual([]);
    void walk.store.chooseScope('user');
    await elapse(2000);
    expect(walk.named('install_package')).toEqual([['install_package', { forceShutdown: false, expectedUpdate: latest }]]);
    expect(screenOf(walk).step).toBe('complete');
  });

  it('resumes a cross-account installation as a machine-wide provisioning', async () => {
    const walk = await started('?scenario=cross-account');
    expect(screenOf(walk)).toMatchObject({ step: 'install', elevation: 'machine' });
    expect(choosePrimaryAction(walk.store.getSnapshot())).toBe('guided');
    void walk.store.elevate();
    await elapse(1000);
    expect(walk.named('install_package')).toEqual([['install_package', { forceShutdown: false, machineConfirmed: true }]]);
    expect(screenOf(walk)).toMatchObject({ step: 'complete', provisionedOnly: true });
  });

  it('ends a refused uninstall elevation on the error screen to reconfirm', async () => {
    const walk = await started('?scenario=uninstall-uac');
    await walk.store.uninstall(false);
    expect(screenOf(walk)).toMatchObject({ step: 'uninstall', elevation: 'needed' });
    await walk.store.elevate();
    expect(walk.named('restart_elevated_cmd')).toEqual([['restart_elevated_cmd', { action: 'uninstall' }]]);
    const failed = screenOf(walk);
    expect(failed).toMatchObject({ step: 'error', source: 'uninstall', recovery: 'reconfirm', error: { code: 'UAC_CANCELLED' } });
    expect(failed.step === 'error' && failed.retry).toBeUndefined();
  });

  it.each(['', '?scenario=first', '?running=1', '?scenario=admin', '?scenario=corrupt'])('sends only table records in %j', async (search) => {
    const walk = await started(search);
    await oneClick(walk, 8000);
    void walk.store.chooseScope('user');
    void walk.store.confirmCloseAndInstall();
    await elapse(3000);
    expect(wireProblems(walk.calls)).toEqual([]);
  });
});

describe('stale update checks', () => {
  it('a cached check supersedes a running one, whose answer is dropped; a fresh one is refused', async () => {
    const answers: Array<(value: unknown) => void> = [];
    const walk = walkOn('', { check_update: () => new Promise((resolve) => answers.push(resolve)) });
    await walk.store.start();
    void walk.store.checkUpdate(false);
    expect(walk.named('check_update')).toEqual([['check_update', { fresh: false }]]);
    const second = walk.store.checkUpdate(true);
    await elapse(0);
    expect(walk.named('check_update')).toHaveLength(2);
    const result = (version: string) => ({ installed: true, installed_version: version, latest_version: latest, has_update: true, remote_confirmed: true, note: '' });
    answers[1](result('2.0.0.0'));
    await second;
    answers[0](result('1.0.0.0'));
    await elapse(0);
    expect(walk.store.getSnapshot().update).toEqual({ status: 'checked', result: result('2.0.0.0') });
    expect(walk.store.getSnapshot().app?.registered_version).toBe('2.0.0.0');
  });
});
