import { StrictMode, act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from './App';
import { useFakeTimersAndPage, walkOn, type Walk } from './store/storeTestKit';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

useFakeTimersAndPage();

let root: Root | null = null;
afterEach(() => {
  if (root) act(() => root!.unmount());
  root = null;
});

async function mount(search: string): Promise<Walk> {
  const walk = walkOn(search);
  root = createRoot(document.getElementById('root')!);
  await act(async () => {
    root!.render(
      <StrictMode>
        <App installer={walk.store} />
      </StrictMode>,
    );
  });
  await act(() => vi.advanceTimersByTimeAsync(2000));
  return walk;
}

const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const primary = () => $<HTMLButtonElement>('.footer-actions .primary-cta')!;
const step = () => $('[data-screen]')?.getAttribute('data-screen');
const sidebar = () => [...document.querySelectorAll('.step-list li')].map((item) => item.getAttribute('data-state'));
const elapse = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = document.body) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
  });

describe('the page', () => {
  it('starts the store once under strict mode and walks a one-click update to the finish', async () => {
    const walk = await mount('?lang=en');
    expect(walk.named('app_info')).toHaveLength(1);
    expect(walk.named('show_window')).toEqual([['show_window', { styled: true }]]);
    expect(primary().textContent).toBe('Update now');
    expect(sidebar()).toEqual(['current', 'pending', 'pending', 'pending', 'pending', 'pending']);
    await act(async () => primary().click());
    await elapse(1500);
    expect(step()).toBe('download');
    expect(sidebar()).toEqual(['done', 'done', 'current', 'pending', 'pending', 'pending']);
    await elapse(8000);
    expect(step()).toBe('complete');
    expect($('.complete-package')?.textContent).toContain('Quillon');
    expect(sidebar()).toEqual(['done', 'done', 'done', 'done', 'done', 'done']);
    expect($('.footer-status')?.textContent).toMatch(/^Auto-closing in \d+s/);
  });

  it.each([
    ['nothing is pressed', null, 'welcome'],
    ['a key is pressed', 'key', 'complete'],
    ['the pointer is pressed', 'pointer', 'complete'],
  ])('closes by itself ten seconds after the finish when %s', async (_name, input, expected) => {
    await mount('?lang=en');
    await act(async () => primary().click());
    await elapse(9500);
    expect(step()).toBe('complete');
    expect($('.footer-status')?.textContent).toContain('Auto-closing in');
    if (input === 'key') await press('a');
    if (input === 'pointer') act(() => void document.body.dispatchEvent(new Event('pointerdown', { bubbles: true })));
    if (input) expect($('.footer-status')?.textContent).toBe('');
    // The demonstration cannot end the process: closing starts it over at the welcome screen.
    await elapse(11000);
    expect(step()).toBe(expected);
  });

  it('focuses the new screen title on a change of step', async () => {
    await mount('?lang=en&scenario=first');
    await act(async () => $<HTMLButtonElement>('.footer-status button')!.click());
    await elapse(3000);
    expect(step()).toBe('environment');
    expect(document.activeElement?.hasAttribute('data-screen-title')).toBe(true);
    expect(document.activeElement?.textContent).toBe('System check');
  });

  it.each([
    ['a bare Enter', {}, 'body', 'download'],
    ['Enter with Shift', { shiftKey: true }, 'body', 'environment'],
    ['a repeated Enter', { repeat: true }, 'body', 'environment'],
    ['Enter while composing', { isComposing: true }, 'body', 'environment'],
    ['Enter on a button', {}, 'button', 'environment'],
  ])('takes the main step of a passable check on %s only when it is bare', async (_name, init, on, expected) => {
    await mount('?lang=en&scenario=first');
    await act(async () => $<HTMLButtonElement>('.footer-status button')!.click());
    await elapse(3000);
    expect(step()).toBe('environment');
    expect(primary().disabled).toBe(false);
    await press('Enter', init, on === 'button' ? $('.footer-actions button')! : document.body);
    await elapse(500);
    expect(step()).toBe(expected);
  });
});
