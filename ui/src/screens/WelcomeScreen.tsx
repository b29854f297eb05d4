import { Button, MessageBar, MessageBarBody } from '@fluentui/react-components';
import { ArrowSync20Regular, CloudArrowDown20Regular, Desktop16Regular, ShieldCheckmark20Regular } from '@fluentui/react-icons';
import type { ReactNode } from 'react';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import { archLabel } from '../view/format';
import type { Tone } from '../components/ScreenHeading';
import { VersionCard } from './VersionCard';
// The product tile travels inside the entry module, so the welcome screen never waits for it.
import tileUrl from '../assets/app-icon.png?inline';

function Hero({ store, state }: { store: InstallerStore; state: UiState }) {
  const w = store.strings.welcome;
  return (
    <div className="hero">
      <div className="hero-copy">
        <div className="platform">
          <Desktop16Regular />
          <span>{w.platformTag}</span>
        </div>
        <h1 data-screen-title tabIndex={-1}>
          {w.heroTitle}
        </h1>
        <p className="hero-description">{w.heroDesc}</p>
        <p className="platform-details">
          Windows 10 19041+ / 11 <span aria-hidden="true">·</span> {archLabel(state.app?.arch)}
        </p>
      </div>
      <div className="hero-art" role="img" aria-label={w.heroArtAria}>
        <span className="art-glow" />
        <span className="art-panel art-panel-back" />
        <span className="art-panel art-panel-front">
          <i />
          <i />
          <i />
        </span>
        <span className="product-tile">
          <img src={tileUrl} width={90} height={90} alt="" />
        </span>
      </div>
    </div>
  );
}

function PendingTask({ store, state }: { store: InstallerStore; state: UiState }) {
  const t = store.strings;
  const task = state.pending;
  if (!task || state.app?.auto_update_running) return null;
  const phase = task.mode === 'download' ? t.footer.downloadOnly : (t.steps as Record<string, string>)[task.phase] ?? task.phase;
  return (
    <MessageBar intent="info" layout="multiline">
      <MessageBarBody>
        <div className="recovery">
          <span>{`${t.welcome.pending} · ${task.arch} · ${phase}`}</span>
          <Button size="small" disabled={state.launchStatus === 'pending'} onClick={() => void store.dismissTask()}>
            {t.welcome.dismissTask}
          </Button>
        </div>
      </MessageBarBody>
    </MessageBar>
  );
}

function Feature({ tone, icon, title, text }: { tone: Tone; icon: ReactNode; title: string; text: string }) {
  return (
    <div className="surface feature">
      <span className="item-icon" data-tone={tone}>
        {icon}
      </span>
      <div>
        <strong>{title}</strong>
        <p>{text}</p>
      </div>
    </div>
  );
}

export function WelcomeScreen({ state, store }: { state: UiState; store: InstallerStore }) {
  const w = store.strings.welcome;
  return (
    <div className="welcome-screen">
      <Hero store={store} state={state} />
      <PendingTask store={store} state={state} />
      <VersionCard state={state} store={store} />
      <div className="feature-grid">
        <Feature tone="brand" icon={<CloudArrowDown20Regular />} title={w.feat1Title} text={w.feat1Desc} />
        <Feature tone="success" icon={<ShieldCheckmark20Regular />} title={w.feat2Title} text={w.feat2Desc} />
        <Feature tone="violet" icon={<ArrowSync20Regular />} title={w.feat3Title} text={w.feat3Desc} />
      </div>
    </div>
  );
}
