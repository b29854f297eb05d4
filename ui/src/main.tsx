import { StrictMode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { InstallerStore } from './store/InstallerStore';
import { createBackend } from './backend';
import './styles/index.css';

async function boot() {
  const installer = new InstallerStore(await createBackend());
  const root = document.getElementById('root');
  if (!root) return;
  // The first render runs in one go rather than in slices the scheduler spreads over tasks:
  // a hidden web view is slow to come back to them, and the window waits for this page.
  const reactRoot = createRoot(root);
  flushSync(() =>
    reactRoot.render(
      <StrictMode>
        <App installer={installer} />
      </StrictMode>,
    ),
  );
}

void boot();
