import { act, useSyncExternalStore } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { InstallerStore } from '../store/InstallerStore';
import { started, useFakeTimersAndPage, type Override } from '../store/storeTestKit';
import type { SettingsEntry } from './pages';
import { SettingsDialog } from './SettingsDialog';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

useFakeTimersAndPage();

// jsdom lays nothing out; the kit's text box only needs the observer to exist.
window.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

let root: Root | null = null;
afterEach(() => {
  if (root) act(() => root!.unmount());
  root = null;
});

function Harness({ installer, entry, onClose }: { installer: InstallerStore; entry: SettingsEntry; onClose: () => void }) {
  const state = useSyncExternalStore(installer.subscribe, installer.getSnapshot);
  return <SettingsDialog open entry={entry} installer={installer} state={state} onClose={onClose} />;
}

async function openOn(entry: SettingsEntry, search = '?lang=en', overrides: Record<string, Override> = {}) {
  const walk = await started(search, overrides);
  const onClose = vi.fn();
  root = createRoot(document.getElementById('root')!);
  await act(async () => root!.render(<Harness installer={walk.store} entry={entry} onClose={onClose} />));
  await settle();
  return { ...walk, onClose };
}

const settle = () => act(() => vi.advanceTimersByTimeAsync(1000));
const surface = () => document.querySelector<HTMLElement>('.settings-surface')!;
const title = () => surface().querySelector('[data-screen-title]')?.textContent;
const buttons = () => [...surface().querySelectorAll<HTMLButtonElement>('button')];
const button = (label: string) => buttons().find((b) => b.textContent === label)!;
const click = async (label: string) => {
  await act(async () => button(label).click());
  await settle();
};
const pressEscape = () =>
  act(() => {
    (document.activeElement ?? surface()).dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  });

describe('SettingsDialog', () => {
  it('closes with Cancel when opened on the update page', async () => {
    const { onClose } = await openOn('upgrade');
    expect(title()).toBe('Update Installer');
    await click('Cancel');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('returns to the settings page with Back when the update page was reached from there', async () => {
    const { onClose } = await openOn('settings');
    await click('Get update');
    expect(title()).toBe('Update Installer');
    await click('Back');
    expect(title()).toBe('Settings');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('refuses Escape while a language change runs, but Done still closes', async () => {
    let release: () => void = () => undefined;
    const held: Override = (_args, next) => new Promise((resolve) => (release = () => resolve(next())));
    const { onClose } = await openOn('settings', '?lang=en', { set_language: held });
    await act(async () => button('中文').click());
    expect(['Auto', '中文', 'English'].map((label) => button(label).disabled)).toEqual([true, true, true]);
    await pressEscape();
    expect(onClose).not.toHaveBeenCalled();
    await click('Done');
    expect(onClose).toHaveBeenCalledTimes(1);
    await act(async () => release());
  });

  it('lets Escape close the dialog when nothing runs', async () => {
    const { onClose } = await openOn('settings');
    await pressEscape();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('offers neither Browse nor Open folder in demonstration mode', async () => {
    await openOn('directory');
    expect(title()).toBe('Download Folder & Offline Cache');
    expect(buttons().map((b) => b.textContent)).not.toContain('Browse…');
    expect(buttons().map((b) => b.textContent)).not.toContain('Open folder');
  });

  it('shows an answer without checks as unavailable and blocked, without counts', async () => {
    await openOn('diagnose', '?lang=en', { tools_action: (args, next) => (args?.action === 'diagnose' ? { ok: true, checks: [] } : next()) });
    const band = surface().querySelector<HTMLElement>('.diagnostics-summary')!;
    expect(band.dataset.tone).toBe('danger');
    expect(band.textContent).toBe('Check incomplete');
    expect(surface().querySelector('[role="alert"]')?.textContent).toBe('No results received. Run diagnostics again.');
    expect(button('Issue summary preview').disabled).toBe(true);
  });

  it('keeps only the last clean-up confirmation on view', async () => {
    const entries = [
      { arch: 'x64', file: 'Quillon-x64.msix', stale: false, version: '1.0.0.0', bytes: 5 * 1048576, partial: 0, saved: 0 },
      { arch: 'arm64', file: 'Quillon-arm64.msix', stale: false, version: null, bytes: 0, partial: 3 * 1048576, saved: 1048576 },
    ];
    const overview = { directory: 'C:\\Cache\\', pending: null, suggestion: null, limit: 0, history: [], entries };
    await openOn('settings', '?lang=en', { tools_action: (args, next) => (args?.action === 'overview' ? overview : next()) });
    await click('Packages & Cache');
    expect(surface().textContent).toContain('Cache usage · 8.0 MB');
    await click('Delete package');
    expect(surface().querySelectorAll('[role="alert"]')).toHaveLength(1);
    await click('Clear partial');
    const confirmations = [...surface().querySelectorAll('[role="alert"]')].map((row) => row.textContent);
    expect(confirmations).toEqual([expect.stringContaining('Discard download progress?')]);
  });

  it('keeps the summary scope when this session has no log', async () => {
    await openOn('log', '?lang=en', { get_last_log: () => '  \r\n' });
    const select = surface().querySelector<HTMLSelectElement>('select')!;
    expect([...select.options].map((option) => option.value)).toEqual(['summary', 'session', 'history']);
    await act(async () => {
      select.value = 'session';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await settle();
    expect(select.value).toBe('summary');
    expect(surface().textContent).toContain('The log is unavailable. You can still copy this preview.');
    expect(surface().querySelector('textarea')!.value.startsWith('Quillon Installer v1.9.1\n')).toBe(true);
  });
});
