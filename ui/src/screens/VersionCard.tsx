import { Button, MessageBar, MessageBarBody, Spinner } from '@fluentui/react-components';
import { ArrowCircleUp20Regular, ArrowSync20Regular, CheckmarkCircle20Regular, Warning20Regular } from '@fluentui/react-icons';
import type { ReactNode } from 'react';
import type { UpdateStatus } from '../backend';
import type { StringTable } from '../i18n';
import type { InstallerStore } from '../store/InstallerStore';
import { choosePrimaryAction, isConfirmedUpgrade } from '../store/rules';
import type { UiState } from '../store/types';

interface Facts {
  result: UpdateStatus | null;
  busy: boolean;
  installed: string | null;
  unconfirmed: boolean;
  warning: boolean;
}

function versionFacts(state: UiState): Facts {
  const update = state.update;
  const result = update.status === 'checked' ? update.result : null;
  const busy = update.status === 'checking' || !!state.app?.auto_update_running;
  const installed = result?.installed_version ?? state.app?.registered_version ?? null;
  const unconfirmed = !!result && (!result.remote_confirmed || (result.has_update && !isConfirmedUpgrade(result)));
  return { result, busy, installed, unconfirmed, warning: update.status === 'failed' || unconfirmed };
}

function hasUpdate(facts: Facts): boolean {
  return !!facts.result && isConfirmedUpgrade(facts.result);
}

function cardIcon(facts: Facts): ReactNode {
  if (facts.busy) return <Spinner size="tiny" />;
  if (facts.warning) return <Warning20Regular />;
  if (hasUpdate(facts)) return <ArrowCircleUp20Regular />;
  if (facts.result?.installed && facts.result.remote_confirmed) return <CheckmarkCircle20Regular />;
  return <ArrowSync20Regular />;
}

function cardTitle(state: UiState, facts: Facts, t: StringTable): string {
  const w = t.welcome;
  if (state.app?.auto_update_running) return w.bgUpdating;
  if (facts.busy) return facts.installed ? w.installed : w.checkingVersion;
  if (state.update.status === 'idle') return w.unchecked;
  if (state.update.status === 'failed') return w.checkFailed;
  if (facts.unconfirmed) return w.unknown;
  if (hasUpdate(facts)) return w.newVersionFound;
  if (facts.installed) return w.upToDate;
  return w.notInstalled;
}

function Divider() {
  return <span className="version-divider" aria-hidden="true" />;
}

function SingleSource({ result, t }: { result: UpdateStatus; t: StringTable }) {
  if (!result.degraded_source) return null;
  return (
    <>
      <Divider />
      {t.welcome.singleSourceScope(result.source_label ?? 'Ostrel CDN', result.degraded_source, result.degraded_reason)}
    </>
  );
}

function cardLine(state: UiState, facts: Facts, t: StringTable): ReactNode {
  const w = t.welcome;
  const result = facts.result;
  const suffix = result?.source_label ? ` · ${result.source_label}` : '';
  if (state.app?.auto_update_running) return w.bgUpdatingDesc;
  if (facts.busy) return facts.installed ? <span className="digits">{`${w.localPrefix} v${facts.installed} · ${w.checkingRemote}`}</span> : w.readingLocalDesc;
  if (state.update.status === 'idle') return facts.installed ? <span className="digits">{`${w.localPrefix} v${facts.installed}`}</span> : w.readyToInstallDesc;
  if (state.update.status === 'failed') return state.update.error.message;
  if (!result) return w.readyToInstallDesc;
  if (facts.unconfirmed) return facts.installed ? result.note : w.noRemote;
  if (hasUpdate(facts) && result.latest_version)
    return (
      <>
        <span className="version-pair">
          {w.localPrefix} <span className="digits">v{result.installed_version}</span>
        </span>
        <Divider />
        <span className="version-pair">
          {w.latestPrefix} <strong className="digits">v{result.latest_version}</strong>
          {suffix}
        </span>
        <SingleSource result={result} t={t} />
      </>
    );
  if (!result.installed && result.latest_version)
    return (
      <>
        <span className="version-pair">
          {w.latestAvailablePrefix} <strong className="digits">v{result.latest_version}</strong>
          {suffix}
        </span>
        {result.degraded_source ? (
          <SingleSource result={result} t={t} />
        ) : (
          <>
            <Divider />
            {w.notInstalledTail}
          </>
        )}
      </>
    );
  if (facts.installed) return result.note;
  return w.readyToInstallDesc;
}

function CardButtons({ store, state, facts }: { store: InstallerStore; state: UiState; facts: Facts }) {
  const t = store.strings;
  const pending = state.launchStatus === 'pending';
  const showOwn = !!facts.installed && !state.app?.auto_update_running;
  const opensApp = choosePrimaryAction(state) === 'open';
  return (
    <div className="version-actions">
      {showOwn && !opensApp ? (
        <Button appearance="subtle" size="small" className="card-open-btn" aria-label={t.welcome.openAppAria} disabled={pending} onClick={() => void store.launch()}>
          {t.welcome.openAppBtn}
        </Button>
      ) : null}
      {showOwn && opensApp && !facts.busy ? (
        <Button appearance="subtle" size="small" disabled={pending} onClick={() => void store.begin('guided')}>
          {t.footer.reinstall}
        </Button>
      ) : null}
      <Button appearance="secondary" size="small" className="card-action-btn" disabled={facts.busy} onClick={() => void store.checkUpdate()}>
        {t.welcome.checkUpdateBtn}
      </Button>
    </div>
  );
}

export function VersionCard({ state, store }: { state: UiState; store: InstallerStore }) {
  const t = store.strings;
  if (state.app?.cross_account_admin)
    return (
      <MessageBar intent="warning" layout="multiline">
        <MessageBarBody>{t.install.machineDetails}</MessageBarBody>
      </MessageBar>
    );
  const facts = versionFacts(state);
  return (
    <section aria-labelledby="version-section">
      <h2 id="version-section" className="visually-hidden">
        {t.welcome.versionSection}
      </h2>
      <div className="surface version-card">
        <span className="item-icon" data-tone={facts.warning ? 'warning' : 'brand'}>
          {cardIcon(facts)}
        </span>
        <div className="version-content" role="status">
          <strong className="version-title">{cardTitle(state, facts, t)}</strong>
          <p className="version-line" title={facts.result?.note}>
            {cardLine(state, facts, t)}
          </p>
        </div>
        <CardButtons store={store} state={state} facts={facts} />
      </div>
    </section>
  );
}
