import { Badge, Button } from '@fluentui/react-components';
import { Dismiss12Regular } from '@fluentui/react-icons';
import type { Ref } from 'react';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import type { OpenDialog } from '../view/footerActions';
import { isPageIdle } from '../view/steps';
import iconUrl from '../assets/app-icon.png';

function UpdatePill({ store, state, idle, open }: { store: InstallerStore; state: UiState; idle: boolean; open: OpenDialog }) {
  const t = store.strings;
  const self = state.selfUpdate;
  if (!self?.enabled || !self.has_update || !self.latest_version || state.selfUpdateDismissed || state.app?.auto_update_running) return null;
  return (
    <div className="appbar-update-pill" role="status">
      <span className="update-pill-dot" aria-hidden="true" />
      <span>
        {t.updatePillLabel} <strong className="digits">v{self.latest_version}</strong>
      </span>
      <button type="button" className="update-pill-cta" disabled={!idle} onClick={() => open('upgrade')}>
        {t.updatePillCta}
      </button>
      <button type="button" className="update-pill-close" aria-label={t.updatePillCloseAria} onClick={() => store.dismissSelfUpdate()}>
        <Dismiss12Regular />
      </button>
    </div>
  );
}

interface AppBarProps {
  store: InstallerStore;
  state: UiState;
  open: OpenDialog;
  settingsButton: Ref<HTMLButtonElement>;
}

export function AppBar({ store, state, open, settingsButton }: AppBarProps) {
  const t = store.strings;
  const idle = isPageIdle(state);
  return (
    <header className="app-bar">
      <div className="brand">
        <img src={iconUrl} width={32} height={32} alt="" />
        <div className="brand-lockup">
          <strong>Quillon</strong>
          <span>{t.brandSubtitle}</span>
        </div>
      </div>
      <div className="app-bar-actions">
        <UpdatePill store={store} state={state} idle={idle} open={open} />
        {store.demo ? (
          <Badge appearance="tint" color="informative" className="demo-badge">
            {t.demoBadge}
          </Badge>
        ) : null}
        <Button
          appearance="subtle"
          size="small"
          className="topbar-btn lang-quick-btn"
          aria-label={t.langQuickSwitchAria}
          disabled={!idle}
          onClick={() => void store.quickToggleLanguage()}
        >
          {t.langQuickSwitch}
        </Button>
        <Button ref={settingsButton} appearance="subtle" size="small" className="topbar-btn" disabled={!idle} onClick={() => open('settings')}>
          {t.settingsBtn}
        </Button>
      </div>
    </header>
  );
}
