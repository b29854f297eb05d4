import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { normalizeError } from '../normalizeError';
import { wireKeys } from '../../store/storeTestKit';
import { commands } from './commands';
import { createDemoBackend } from './index';
import { readDemoParams } from './params';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

// Runs a command to its end, letting the demonstration's delays pass.
async function run(search: string, command: string, args: Record<string, unknown> = {}) {
  const backend = createDemoBackend(search);
  return answer(backend.invoke(command, args));
}

async function answer<T>(promise: Promise<T>): Promise<T> {
  const settled = promise.then(
    (value) => ({ value }),
    (error: unknown) => ({ error }),
  );
  await vi.advanceTimersByTimeAsync(6000);
  const outcome = (await settled) as { value?: T; error?: unknown };
  if ('error' in outcome) throw outcome.error;
  return outcome.value as T;
}

describe('the demonstration commands', () => {
  it.each(Object.keys(wireKeys))('answers %s', async (command) => {
    const outcome = await run('', command, { language: 'en', mode: 'off', action: 'overview', path: 'D:\\x.msix', target: 'none' }).then(
      () => 'answered',
      (error: unknown) => normalizeError(error).message,
    );
    expect(outcome).not.toMatch(/not found/);
  });

  it('has a handler for exactly the 31 commands', () => {
    expect(Object.keys(commands).sort()).toEqual(Object.keys(wireKeys).sort());
    expect(Object.keys(commands)).toHaveLength(31);
  });

  it('rejects an unknown command with a script error', async () => {
    await expect(run('', 'format_disk')).rejects.toThrow('Command format_disk not found');
  });

  it.each([
    ['', { installed: true, installed_version: '1.2025.301.0', latest_version: '26.1209.2770.0', has_update: true, remote_confirmed: true, source: 'store' }],
    ['scenario=first', { installed: false, installed_version: null, has_update: false }],
    ['scenario=current', { installed_version: '26.1209.2770.0', has_update: false, note: 'Installed v26.1209.2770.0 is up to date' }],
    ['scenario=offline', { latest_version: null, remote_confirmed: false, note: 'Offline. Installed v26.1209.2770.0' }],
  ])('check_update in %j', async (search, expected) => {
    expect(await run(`?lang=en&${search}`, 'check_update')).toMatchObject(expected);
  });

  it('check_update in offline names no source', async () => {
    expect(await run('?scenario=offline', 'check_update')).not.toHaveProperty('source');
  });

  it.each([
    [{}, ['os', 'arch', 'disk', 'appx', 'net', 'admin']],
    [{ downloadOnly: true }, ['os', 'arch', 'disk', 'net']],
  ])('check_env with %j', async (args, ids) => {
    const checks = (await run('', 'check_env', args)) as Array<{ id: string }>;
    expect(checks.map((check) => check.id)).toEqual(ids);
  });

  it.each([
    ['D:\\Downloads', true],
    ['  c:/Quillon  ', true],
    ['\\\\server\\share\\q', true],
    ['Downloads', false],
    ['D:', false],
  ])('set_pkg_dir %j accepted: %s', async (path, accepted) => {
    const outcome = await run('', 'set_pkg_dir', { path }).then(
      (value) => value,
      (error: { code: string }) => error.code,
    );
    expect(outcome).toBe(accepted ? path.trim() : 'BAD_DIR');
  });

  it.each([
    ['D:\\Quillon-x64.MSIX', true],
    ['D:\\Quillon.zip', false],
  ])('set_local_msix %j accepted: %s', async (path, accepted) => {
    const outcome = await run('', 'set_local_msix', { path }).then(
      (value) => value,
      (error: { code: string; hint: string }) => `${error.code} ${error.hint}`,
    );
    expect(outcome).toBe(accepted ? path : `BAD_PACKAGE ${path}`);
  });

  it.each([
    ['', '1.10.0', true],
    ['?self_update=0', '1.9.1', false],
  ])('check_self_update in %j offers %s', async (search, version, hasUpdate) => {
    expect(await run(search, 'check_self_update')).toMatchObject({ latest_version: version, has_update: hasUpdate, build_kind: 'portable' });
  });

  it('restart_elevated_cmd always fails with UAC_CANCELLED and update_installer with a script error', async () => {
    await expect(run('?lang=en', 'restart_elevated_cmd', { action: 'install' })).rejects.toMatchObject({ code: 'UAC_CANCELLED' });
    const failure = await run('?lang=en', 'update_installer', { version: '1.10.0' }).catch((error: unknown) => normalizeError(error, 'SELF_UPDATE_FAILED'));
    expect(failure).toEqual({ code: 'SELF_UPDATE_FAILED', message: 'Updates disabled in demo mode', hint: '' });
  });

  it('pending in the address starts with an unfinished download-only task', async () => {
    expect(await run('?pending', 'app_info')).toMatchObject({ pending: { arch: 'x64', mode: 'download', phase: 'download' } });
    expect(await run('', 'app_info')).toMatchObject({ pending: null, admin: false, effective_lang: expect.stringMatching(/^(zh|en)$/) });
  });

  it('diagnosis-fail suggests another drive and passes once the folder is on D:', async () => {
    const backend = createDemoBackend('?scenario=diagnosis-fail');
    const first = (await answer(backend.invoke('tools_action', { action: 'diagnose' }))) as { ok: boolean; suggestion: string | null };
    expect(first).toMatchObject({ ok: false, suggestion: 'D:\\Quillon-Downloads' });
    await answer(backend.invoke('set_pkg_dir', { path: 'D:\\Quillon-Downloads' }));
    const checks = ((await answer(backend.invoke('tools_action', { action: 'diagnose' }))) as { checks: Array<{ id: string; status: string }> }).checks;
    expect(checks.find((check) => check.id === 'disk')?.status).toBe('ok');
    expect(checks).toHaveLength(10);
  });

  it('one-shot failures fire once', async () => {
    const backend = createDemoBackend('?scenario=component');
    await expect(answer(backend.invoke('verify_package', {}))).rejects.toMatchObject({ code: 'VERIFY_COMPONENT_ERROR' });
    await expect(answer(backend.invoke('verify_package', {}))).resolves.toMatchObject({ signature: 'Valid' });
  });
});

describe('the simulated download', () => {
  function recorder(search: string) {
    const backend = createDemoBackend(search);
    const events: Array<[string, unknown]> = [];
    for (const name of ['download-progress', 'download-status', 'download-done', 'download-paused']) {
      void backend.listen(name, (payload) => events.push([name, payload]));
    }
    return { backend, events };
  }

  it('takes 14 ticks from zero and answers complete at once the second time', async () => {
    const { backend, events } = recorder('');
    expect(await backend.invoke('start_download', { mode: 'guided' })).toMatchObject({ resumed_from: 0, total: 0, complete: false, dest: expect.stringMatching(/\\Quillon-x64\.msix$/) });
    await vi.advanceTimersByTimeAsync(2400);
    expect(events.filter(([name]) => name === 'download-progress')).toHaveLength(14);
    expect(events.at(-1)).toEqual(['download-done', { total: 773849088 }]);
    expect(await backend.invoke('start_download', { mode: 'guided' })).toMatchObject({ complete: true, total: 773849088, resumed_from: 773849088 });
  });

  it('restart begins again at zero after its one hiccup, and the next download is undisturbed', async () => {
    const { backend, events } = recorder('?scenario=restart');
    await backend.invoke('start_download', {});
    await vi.advanceTimersByTimeAsync(190 + 2 * 170 + 10);
    expect(events.at(-1)).toEqual(['download-status', { phase: 'restarting', retry: 1, max_retries: 8, delay_ms: 3000, saved: 0 }]);
    await vi.advanceTimersByTimeAsync(3000);
    expect(events.at(-2)).toEqual(['download-status', { phase: 'transferring', retry: 1, max_retries: 8, delay_ms: 0, saved: 0 }]);
    expect(events.at(-1)).toEqual(['download-progress', { downloaded: 58720256, total: 773849088, percent: (58720256 / 773849088) * 100 }]);
    await backend.invoke('pause_download');
    await backend.invoke('discard_package', {});
    events.length = 0;
    await backend.invoke('start_download', {});
    await vi.advanceTimersByTimeAsync(2400);
    expect(events.filter(([name]) => name === 'download-status')).toEqual([]);
  });

  it('a pause cancels the next tick and reports paused after 140 ms', async () => {
    const { backend, events } = recorder('');
    await backend.invoke('start_download', {});
    await vi.advanceTimersByTimeAsync(200);
    await backend.invoke('pause_download');
    await vi.advanceTimersByTimeAsync(139);
    expect(events.at(-1)?.[0]).toBe('download-progress');
    await vi.advanceTimersByTimeAsync(1000);
    expect(events.at(-1)).toEqual(['download-paused', {}]);
    expect(events.filter(([name]) => name === 'download-progress')).toHaveLength(1);
  });
});

describe('the address parameters', () => {
  it.each([
    ['', { lang: 'auto', scenario: null, running: false, pending: false, selfUpdate: true }],
    ['?lang=en&scenario=first&running=1&pending=0&self_update=0', { lang: 'en', scenario: 'first', running: true, pending: true, selfUpdate: false }],
    ['?lang=fr&scenario=nope&running=yes', { lang: 'auto', scenario: null, running: false, pending: false, selfUpdate: true }],
  ])('%j', (search, expected) => {
    expect(readDemoParams(search)).toEqual(expected);
  });
});
