import { describe, expect, it } from 'vitest';
import { elapse, started, useFakeTimersAndPage } from './storeTestKit';

useFakeTimersAndPage();

describe('operations outside the install flow', () => {
  it('changing to the folder already in use resolves true with no notice and no re-check', async () => {
    const walk = await started();
    const folder = walk.store.getSnapshot().directory!;
    await expect(walk.store.changeDirectory(folder)).resolves.toBe(true);
    expect(walk.store.getSnapshot().notice).toBeNull();
    await expect(walk.store.changeDirectory()).resolves.toBe(false);
  });

  it('a new folder resets the transfer and checks the environment again on the download', async () => {
    const walk = await started();
    void walk.store.begin('download');
    await elapse(420 + 200);
    await walk.store.pauseDownload();
    await elapse(200);
    void walk.store.changeDirectory('D:\\Other');
    await elapse(0);
    expect(walk.store.getSnapshot()).toMatchObject({ directory: 'D:\\Other', download: { status: 'idle' }, notice: { intent: 'success' }, screen: { step: 'environment', checks: null } });
    await elapse(500);
    expect(walk.store.getSnapshot().notice).toMatchObject({ intent: 'success' });
  });

  it('turning the self-update check off forgets the new version; on clears a dismissal and checks again', async () => {
    const walk = await started();
    expect(walk.store.getSnapshot().selfUpdate).toMatchObject({ status: 'checked', latest_version: '1.10.0', has_update: true });
    walk.store.dismissSelfUpdate();
    await walk.store.toggleSelfUpdateCheck(false);
    expect(walk.store.getSnapshot()).toMatchObject({ selfUpdate: { enabled: false, latest_version: null, has_update: false }, selfUpdateDismissed: true });
    await walk.store.toggleSelfUpdateCheck(true);
    expect(walk.store.getSnapshot().selfUpdateDismissed).toBe(false);
    await elapse(300);
    expect(walk.named('check_self_update')).toHaveLength(2);
    expect(walk.store.getSnapshot().selfUpdate).toMatchObject({ status: 'checked', enabled: true });
  });

  it('a failed self-update check is marked failed', async () => {
    const walk = await started('?scenario=helper-offline');
    expect(walk.store.getSnapshot().selfUpdate).toMatchObject({ status: 'failed', latest_version: null, has_update: false });
  });

  it.each([
    ['a portable build', '', '1.10.0', 0],
    ['a signed build asking for another version', '?scenario=signed', '1.11.0', 0],
    ['a signed build with the offered version', '?scenario=signed', '1.10.0', 1],
    ['an administrator', '?scenario=signed&admin', '1.10.0', 0],
  ])('updateInstaller for %s', async (_name, search, version, calls) => {
    const asAdmin = async (_args: unknown, next: () => Promise<unknown>) => ({ ...((await next()) as object), admin: search.endsWith('&admin') });
    const walk = await started(search, { app_info: asAdmin });
    await walk.store.updateInstaller(version).catch(() => undefined);
    expect(walk.named('update_installer')).toHaveLength(calls);
  });

  it('the keep-package switch patches the record and tells the user', async () => {
    const walk = await started('?lang=en');
    await walk.store.toggleKeepMsix(true);
    expect(walk.store.getSnapshot()).toMatchObject({ keepMsix: true, app: { keep_msix: true }, notice: { text: walk.store.strings.notices.keepOnSaved } });
  });

  it('dismissing the pending task takes the pending record from the overview', async () => {
    const walk = await started('?pending');
    expect(walk.store.getSnapshot().pending).toMatchObject({ mode: 'download' });
    await walk.store.dismissTask();
    expect(walk.store.getSnapshot().pending).toBeNull();
    expect(walk.named('tools_action')).toEqual([['tools_action', { action: 'dismiss' }]]);
  });

  it('a resumed download-only task re-uses its architecture and advances by itself', async () => {
    const walk = await started('?pending');
    void walk.store.resumeTask();
    await elapse(500);
    expect(walk.named('check_env')).toEqual([['check_env', { downloadOnly: true, arch: 'x64' }]]);
    expect(walk.named('start_download')).toEqual([['start_download', { mode: 'download', arch: 'x64' }]]);
  });

  it('the ordinary return home checks the cached status, the hard one a fresh status', async () => {
    const walk = await started();
    void walk.store.begin('guided');
    await elapse(500);
    walk.store.home();
    walk.store.home(true);
    expect(walk.named('check_update').slice(1)).toEqual([
      ['check_update', { fresh: false }],
      ['check_update', { fresh: true }],
    ]);
  });

  it('a launch from the complete screen without warnings ends the demonstration at home', async () => {
    const walk = await started();
    void walk.store.begin('quick');
    await elapse(6000);
    void walk.store.launch();
    await elapse(300);
    expect(walk.store.getSnapshot()).toMatchObject({ screen: { step: 'welcome' }, launchStatus: 'idle' });
    expect(walk.named('launch_app')).toHaveLength(1);
    expect(walk.named('exit_app')).toEqual([]);
  });
});
