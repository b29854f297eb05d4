import { StrictMode, act } from 'react';
import { createRoot } from 'react-dom/client';
import { FluentProvider, webLightTheme } from '@fluentui/react-components';
import { describe, expect, it, vi } from 'vitest';
import { App } from './App';
import { useFakeTimersAndPage, walkOn } from './store/storeTestKit';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

useFakeTimersAndPage();

describe('the plain view', () => {
  it('starts the store once under strict mode and drives the flow from its primary button', async () => {
    const walk = walkOn('?lang=en');
    const root = createRoot(document.getElementById('root')!);
    await act(async () => {
      root.render(
        <StrictMode>
          <FluentProvider theme={webLightTheme}>
            <App installer={walk.store} />
          </FluentProvider>
        </StrictMode>,
      );
    });
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(walk.named('app_info')).toHaveLength(1);
    expect(walk.named('show_window')).toHaveLength(1);
    const button = () => document.querySelector<HTMLButtonElement>('.footer-actions .primary-cta')!;
    expect(button().textContent).toBe('Update now');
    await act(async () => button().click());
    await act(() => vi.advanceTimersByTimeAsync(6000));
    expect(document.querySelector('[data-screen]')?.getAttribute('data-screen')).toBe('complete');
    expect(button().textContent).toBe('Close');
    act(() => root.unmount());
  });
});
