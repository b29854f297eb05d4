import { describe, expect, it } from 'vitest';
import { elapse, started, useFakeTimersAndPage, type Override } from './storeTestKit';

useFakeTimersAndPage();

const latest = '26.1209.2770.0';
const rejectWith = (error: unknown): Override => () => Promise.reject(error);
const once = (error: unknown): Override => {
  let failed = false;
  return (_args, next) => {
    if (failed) return next();
    failed = true;
    return Promise.reject(error);
  };
};

async function toVerified(search = '', overrides: Record<string, Override> = {}) {
  const walk = await started(search, overrides);
  void walk.store.begin('guided');
  await elapse(500);
  walk.store.enterDownload();
  await elapse(4000);
  return walk;
}

describe('error reactions', () => {
  it.each([
    ['a code of its own', { code: 'DEPLOY_FAILED', message: 'm', hint: 'h' }, 'DEPLOY_FAILED'],
    ['a script error', new Error('boom'), 'INSTALL_FAILED'],
  ])('an installation failure with %s shows the error screen to retry', async (_name, error, code) => {
    const walk = await toVerified('', { install_package: once(error) });
    void walk.store.install();
    await elapse(10);
    const screen = walk.store.getSnapshot().screen;
    expect(screen).toMatchObject({ step: 'error', source: 'install', recovery: 'retry', error: { code } });
    void (screen.step === 'error' && screen.retry?.());
    await elapse(2000);
    expect(walk.store.getSnapshot().screen.step).toBe('complete');
  });

  it('drops an installation failure that arrives after the user left the install screen', async () => {
    const late: Override = () => new Promise((_resolve, reject) => setTimeout(() => reject({ code: 'DEPLOY_FAILED', message: 'm', hint: '' }), 1000));
    const walk = await toVerified('', { install_package: late });
    void walk.store.install();
    await elapse(10);
    walk.store.home();
    await elapse(2000);
    expect(walk.store.getSnapshot().screen).toEqual({ step: 'welcome' });
  });

  it('REPAIR_REQUIRED asks for consent and retries with allowRepair, keeping the forced shutdown', async () => {
    const walk = await toVerified('?running=1', { install_package: once({ code: 'REPAIR_REQUIRED', message: 'm', hint: 'Sideloading is off' }) });
    void walk.store.install(true);
    await elapse(10);
    expect(walk.store.getSnapshot().screen).toMatchObject({ step: 'install', elevation: 'repair', progress: { text: 'Sideloading is off' } });
    void walk.store.elevate();
    await elapse(2000);
    expect(walk.named('install_package')[1]).toEqual(['install_package', { forceShutdown: true, allowRepair: true }]);
  });

  it('NEED_ELEVATION requests an elevated copy with the same target and ends on the error screen when refused', async () => {
    const walk = await started('', { install_package: rejectWith({ code: 'NEED_ELEVATION', message: 'm', hint: '' }) });
    void walk.store.begin('quick');
    await elapse(6000);
    expect(walk.store.getSnapshot().screen).toMatchObject({ step: 'install', elevation: 'needed' });
    await walk.store.elevate();
    expect(walk.named('restart_elevated_cmd')).toEqual([['restart_elevated_cmd', { action: 'install', expectedUpdate: latest }]]);
    expect(walk.store.getSnapshot().screen).toMatchObject({ step: 'error', source: 'install', recovery: 'retry', error: { code: 'UAC_CANCELLED' } });
  });

  it('REGISTRATION_CHANGED forgets the expected update and its retry returns home hard with a fresh check', async () => {
    const walk = await started('?scenario=changed');
    void walk.store.begin('quick');
    await elapse(6000);
    const screen = walk.store.getSnapshot().screen;
    expect(screen).toMatchObject({ step: 'error', source: 'install', recovery: 'recheck', error: { code: 'REGISTRATION_CHANGED' } });
    expect(walk.store.expectedUpdate).toBeUndefined();
    void (screen.step === 'error' && screen.retry?.());
    expect(walk.store.getSnapshot()).toMatchObject({ screen: { step: 'welcome' }, pending: null, app: { registered_version: null } });
    expect(walk.named('check_update').at(-1)).toEqual(['check_update', { fresh: true }]);
  });

  it.each([
    ['a condemned file', { code: 'HASH_MISMATCH', message: 'm', hint: '' }, 'HASH_MISMATCH', 'redownload'],
    ['a script error', new Error('tool crashed'), 'VERIFY_FAILED', 'reverify'],
  ])('a verification failure with %s', async (_name, error, code, recovery) => {
    const walk = await toVerified('', { verify_package: rejectWith(error) });
    expect(walk.store.getSnapshot().screen).toMatchObject({ step: 'error', source: 'verify', recovery, error: { code } });
  });

  it('a failed discard shows CACHE_ERROR with a new download as retry', async () => {
    const walk = await toVerified('?scenario=corrupt', { discard_package: rejectWith('disk busy') });
    const screen = walk.store.getSnapshot().screen;
    void (screen.step === 'error' && screen.retry?.());
    await elapse(10);
    expect(walk.store.getSnapshot()).toMatchObject({
      screen: { step: 'error', source: 'verify', recovery: 'redownload', error: { code: 'CACHE_ERROR', message: 'disk busy' } },
      download: { status: 'idle' },
    });
  });

  it('a failed start_download resets the transfer and offers to start again', async () => {
    const walk = await started('', { start_download: once('no route') });
    void walk.store.begin('download');
    await elapse(500);
    const screen = walk.store.getSnapshot().screen;
    expect(screen).toMatchObject({ step: 'error', source: 'download', recovery: 'retry', error: { code: 'DOWNLOAD_FAILED', message: 'no route' } });
    expect(walk.store.getSnapshot().download.status).toBe('idle');
    void (screen.step === 'error' && screen.retry?.());
    await elapse(3000);
    expect(walk.store.getSnapshot().download.status).toBe('complete');
  });

  it('a failed pause goes back to running with an error notice', async () => {
    const walk = await started('', { pause_download: rejectWith({ code: 'X', message: 'cannot pause', hint: '' }) });
    void walk.store.begin('download');
    await elapse(420 + 200);
    await walk.store.pauseDownload();
    expect(walk.store.getSnapshot()).toMatchObject({ download: { status: 'running' }, notice: { intent: 'error', text: 'cannot pause' } });
  });

  it('a failed launch sets launchStatus failed with its code', async () => {
    const walk = await started('?scenario=launch-failed');
    void walk.store.launch();
    expect(walk.store.getSnapshot().launchStatus).toBe('pending');
    await elapse(200);
    expect(walk.store.getSnapshot()).toMatchObject({ launchStatus: 'failed', launchCode: 'LAUNCH_UNCONFIRMED', notice: { intent: 'error' } });
  });
});

describe('download view', () => {
  it('an already complete package is marked cached and verified 500 ms later', async () => {
    const walk = await toVerified();
    walk.store.home();
    void walk.store.tools({ action: 'clean-part', arch: 'arm64' });
    await elapse(300);
    void walk.store.begin('guided');
    await elapse(500);
    walk.store.enterDownload();
    await elapse(10);
    expect(walk.store.getSnapshot().download).toMatchObject({ status: 'complete', cached: true });
    await elapse(400);
    expect(walk.store.getSnapshot().screen.step).toBe('download');
    await elapse(200);
    expect(walk.store.getSnapshot().screen).toEqual({ step: 'verify', checking: true });
  });

  it('leaving the download within 500 ms cancels the automatic verification', async () => {
    const walk = await started();
    void walk.store.begin('download');
    await elapse(420 + 190 + 13 * 170 + 10);
    expect(walk.store.getSnapshot().download.status).toBe('complete');
    walk.store.back();
    await elapse(1000);
    expect(walk.named('verify_package')).toEqual([]);
  });

  it('a pause followed by a new start resumes at the saved bytes', async () => {
    const walk = await started();
    void walk.store.begin('download');
    await elapse(420 + 190 + 170 + 10);
    await walk.store.pauseDownload();
    await elapse(200);
    expect(walk.store.getSnapshot().download.status).toBe('paused');
    void walk.store.startDownload();
    await elapse(10);
    expect(walk.store.getSnapshot().download).toMatchObject({ status: 'running', resumedFrom: 112 * 1024 * 1024, downloaded: 112 * 1024 * 1024, filename: 'Quillon-x64.msix' });
  });

  it('measures the speed of a running transfer', async () => {
    const walk = await started();
    void walk.store.begin('download');
    await elapse(420 + 190 + 3 * 170 + 10);
    expect(walk.store.getSnapshot().download.speed).toBeCloseTo((56 * 1024 * 1024 * 1000) / 170, 0);
  });
});

describe('local packages', () => {
  it('verifies a dropped .msix with an empty record and goes back home from it', async () => {
    const walk = await started();
    walk.store.onFileDrop({ type: 'over' });
    expect(walk.store.getSnapshot().draggingFile).toBe(true);
    walk.store.onFileDrop({ type: 'drop', paths: ['D:\\notes.txt', 'D:\\Pkg\\Quillon.MSIX'] });
    await elapse(700);
    expect(walk.named('set_local_msix')).toEqual([['set_local_msix', { path: 'D:\\Pkg\\Quillon.MSIX' }]]);
    expect(walk.named('verify_package')).toEqual([['verify_package', {}]]);
    expect(walk.store.getSnapshot()).toMatchObject({ draggingFile: false, screen: { step: 'verify', checking: false }, localPackage: 'D:\\Pkg\\Quillon.MSIX' });
    walk.store.back();
    expect(walk.store.getSnapshot()).toMatchObject({ screen: { step: 'welcome' }, localPackage: null });
    expect(walk.named('clear_local_msix')).toHaveLength(1);
  });

  it('dropping only other files shows the invalid-file notice', async () => {
    const walk = await started();
    walk.store.onFileDrop({ type: 'drop', paths: ['D:\\a.zip'] });
    expect(walk.store.getSnapshot().notice).toEqual({ intent: 'error', text: walk.store.strings.drop.invalidFile });
  });

  it('a pick whose screen was left meanwhile is released and not verified', async () => {
    const walk = await started();
    void walk.store.pickLocalPackage();
    void walk.store.uninstall(false);
    await elapse(1000);
    expect(walk.named('clear_local_msix')).toHaveLength(1);
    expect(walk.named('verify_package')).toEqual([]);
  });
});
