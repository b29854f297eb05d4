import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { FluentProvider, webDarkTheme, webLightTheme } from '@fluentui/react-components';
import { App } from './App';
import { createBackend, type UiBackend } from './backend';
import { waitForStyledPaint } from './styledCheck';
import './index.css';

function useDarkScheme(): boolean {
  const query = window.matchMedia?.('(prefers-color-scheme: dark)');
  const [dark, setDark] = useState(query?.matches ?? false);
  useEffect(() => {
    if (!query) return;
    const change = (event: MediaQueryListEvent) => setDark(event.matches);
    query.addEventListener('change', change);
    return () => query.removeEventListener('change', change);
  }, [query]);
  return dark;
}

function Root({ backend }: { backend: UiBackend }) {
  const dark = useDarkScheme();
  return (
    <FluentProvider theme={dark ? webDarkTheme : webLightTheme} style={{ height: '100%' }}>
      <App backend={backend} />
    </FluentProvider>
  );
}

// The window is created hidden; it is shown once the page looks like itself, or after the
// looks run out, so a page that never styles still reaches the user.
async function announceReady(backend: UiBackend) {
  const info = await backend.invoke<{ auto_update_running?: boolean }>('app_info').catch(() => null);
  if (info?.auto_update_running) return;
  const styled = await waitForStyledPaint();
  await backend.invoke('show_window', { styled }).catch(() => undefined);
}

async function boot() {
  const backend = await createBackend();
  const root = document.getElementById('root');
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <Root backend={backend} />
    </StrictMode>,
  );
  await announceReady(backend);
}

void boot();
