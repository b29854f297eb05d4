import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { FluentProvider, webDarkTheme, webLightTheme } from '@fluentui/react-components';
import { App } from './App';
import { InstallerStore } from './store/InstallerStore';
import { createBackend } from './backend';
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

function Root({ installer }: { installer: InstallerStore }) {
  const dark = useDarkScheme();
  return (
    <FluentProvider theme={dark ? webDarkTheme : webLightTheme} style={{ height: '100%' }}>
      <App installer={installer} />
    </FluentProvider>
  );
}

async function boot() {
  const installer = new InstallerStore(await createBackend());
  const root = document.getElementById('root');
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <Root installer={installer} />
    </StrictMode>,
  );
}

void boot();
