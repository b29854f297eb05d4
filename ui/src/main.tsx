import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { InstallerStore } from './store/InstallerStore';
import { createBackend } from './backend';
import './styles/index.css';

async function boot() {
  const installer = new InstallerStore(await createBackend());
  const root = document.getElementById('root');
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <App installer={installer} />
    </StrictMode>,
  );
}

void boot();
