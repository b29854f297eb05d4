import { describe, expect, it } from 'vitest';
import { createDemoBackend } from '../backend/demo';
import type { UiBackend } from '../backend';
import { elapse, useFakeTimersAndPage, walkOn } from './storeTestKit';

useFakeTimersAndPage();

const appInfoWith = (fields: Record<string, unknown>) => async (_args: unknown, next: () => Promise<unknown>) => ({
  ...((await next()) as object),
  ...fields,
});

describe('start-up', () => {
  it('starts once even when asked twice at once, as a strict-mode double effect does', async () => {
    const walk = walkOn();
    await Promise.all([walk.store.start(), walk.store.start()]);
    await walk.store.start();
    expect(walk.named('app_info')).toHaveLength(1);
    expect(walk.store.getSnapshot().ready).toBe(true);
  });

  it('shows the window styled once the primary button wears the theme', async () => {
    document.body.innerHTML =
      '<div class="footer-actions"><button class="primary-cta" style="--colorBrandBackground: #0f6cbd; border-radius: 4px">Go</button></div>';
    const walk = walkOn();
    await walk.store.start();
    await elapse(100);
    expect(walk.named('show_window')).toEqual([['show_window', { styled: true }]]);
  });

  it('shows the window unstyled after the last of 31 looks', async () => {
    const walk = walkOn();
    await walk.store.start();
    await elapse(1400);
    expect(walk.named('show_window')).toEqual([]);
    await elapse(300);
    expect(walk.named('show_window')).toEqual([['show_window', { styled: false }]]);
    await elapse(5000);
    expect(walk.named('show_window')).toHaveLength(1);
  });

  it('never shows the window nor checks while the silent update worker runs', async () => {
    const walk = walkOn('', { app_info: appInfoWith({ auto_update_running: true }) });
    await walk.store.start();
    await elapse(3000);
    expect(walk.named('show_window')).toEqual([]);
    expect(walk.named('check_update')).toEqual([]);
    expect(walk.store.getSnapshot().update).toEqual({ status: 'checking' });
    await walk.store.begin('quick');
    expect(walk.store.getSnapshot().screen.step).toBe('welcome');
  });

  it('skips the update check with skip_check and offers to open an installed app', async () => {
    const walk = walkOn('', { app_info: appInfoWith({ skip_check: true }) });
    await walk.store.start();
    await elapse(1000);
    expect(walk.named('check_update')).toEqual([]);
    expect(walk.store.getSnapshot().update).toEqual({ status: 'idle' });
  });

  it('fails to the error screen with STARTUP_FAILED and shows the window without styled', async () => {
    const walk = walkOn('', { app_info: () => Promise.reject(new Error('no facts')) });
    await walk.store.start();
    await elapse(100);
    expect(walk.store.getSnapshot().screen).toMatchObject({ step: 'error', source: 'welcome', recovery: 'retry', error: { code: 'STARTUP_FAILED', message: 'no facts' } });
    expect(walk.named('show_window')).toEqual([['show_window', {}]]);
    expect(walk.store.starting).toBe(false);
  });

  it('shows the window of a failed start even where no animation frame ever comes', async () => {
    const frame = window.requestAnimationFrame;
    window.requestAnimationFrame = () => 0;
    try {
      const walk = walkOn('', { app_info: () => Promise.reject(new Error('no facts')) });
      await walk.store.start();
      await elapse(100);
      expect(walk.named('show_window')).toEqual([['show_window', {}]]);
    } finally {
      window.requestAnimationFrame = frame;
    }
  });

  it('undoes the subscriptions of a batch when one fails, so a retry subscribes afresh', async () => {
    const base = createDemoBackend('');
    const active = new Set<string>();
    let failFirst = true;
    const backend: UiBackend = {
      ...base,
      listen: async (event) => {
        if (event === 'install-warning' && failFirst) {
          failFirst = false;
          throw new Error('refused');
        }
        active.add(event);
        return () => active.delete(event);
      },
    };
    const walk = walkOn('', {}, backend);
    await walk.store.start();
    expect(active.size).toBe(0);
    expect(walk.store.listeners).toEqual([]);
    const screen = walk.store.getSnapshot().screen;
    expect(screen.step).toBe('error');
    await (screen.step === 'error' ? screen.retry?.() : undefined);
    expect(active.size).toBe(9);
    expect(walk.store.listeners).toHaveLength(10);
  });

  it('holds an auto-update-show that came before app_info and refreshes in place of the checks', async () => {
    let show: (() => void) | undefined;
    const base = createDemoBackend('');
    const backend: UiBackend = {
      ...base,
      listen: async (event, handler) => {
        if (event === 'auto-update-show') show = () => handler({});
        return base.listen(event, handler);
      },
    };
    const showOnce = () => {
      show?.();
      show = undefined;
    };
    const walk = walkOn('', { app_info: async (_a, next) => { showOnce(); return next(); } }, backend);
    await walk.store.start();
    await elapse(1000);
    expect(walk.store.autoRefreshPending).toBe(false);
    expect(walk.named('app_info')).toHaveLength(2);
    expect(walk.named('check_update')).toEqual([['check_update', { fresh: false }]]);
  });

  it('resumes an elevated first installation by asking for the scope, then sends firstInstall', async () => {
    const walk = walkOn('?scenario=first', {
      app_info: appInfoWith({ admin: true, resume_first_install: true }),
      take_resume_action: () => 'install-force',
    });
    await walk.store.start();
    expect(walk.store.getSnapshot().screen).toMatchObject({ step: 'install', elevation: 'scope', forceShutdown: false });
    void walk.store.chooseScope('machine');
    await elapse(1000);
    expect(walk.named('install_package')).toEqual([['install_package', { forceShutdown: false, firstInstall: true, machineConfirmed: true }]]);
  });

  it('notes a rolled-back self-update and hides the new-version pill', async () => {
    const walk = walkOn('', { app_info: appInfoWith({ update_rolled_back: true }) });
    await walk.store.start();
    expect(walk.store.getSnapshot()).toMatchObject({ notice: { intent: 'info', text: walk.store.strings.notices.updateRestored }, selfUpdateDismissed: true });
  });
});

describe('language', () => {
  it('the quick switch goes to the other language and fetches the native texts again', async () => {
    const walk = walkOn('?lang=zh');
    await walk.store.start();
    await elapse(500);
    void walk.store.quickToggleLanguage();
    await elapse(500);
    expect(walk.named('set_language')).toEqual([['set_language', { language: 'en' }]]);
    expect(walk.store.getSnapshot()).toMatchObject({ locale: 'en', languagePref: 'en', app: { language: 'en', effective_lang: 'en' } });
    expect(document.documentElement.lang).toBe('en');
    expect(document.title).toBe('Quillon Desktop Installer');
    expect(walk.named('check_update')).toHaveLength(2);
  });

  it('leaves an error on view as it came when the language changes', async () => {
    const walk = walkOn('?lang=zh&scenario=uninstall-uac');
    await walk.store.start();
    await walk.store.uninstall(false);
    await walk.store.elevate();
    const before = walk.store.getSnapshot().screen;
    await walk.store.setLanguage('en');
    expect(walk.store.getSnapshot().screen).toBe(before);
    expect(before.step === 'error' && before.error.message).toBe('未获得管理员权限');
  });
});
