import { Badge, Button, MessageBar, MessageBarBody } from '@fluentui/react-components';
import { Box20Regular, ShieldCheckmark20Regular } from '@fluentui/react-icons';
import type { InstallerStore } from '../store/InstallerStore';
import { lastPathPart, needsVersionReview } from '../store/rules';
import type { UiState } from '../store/types';
import { ScreenHeading } from '../components/ScreenHeading';
import { formatSize } from '../view/format';
import { CheckList, type CheckItem, type RowStatus } from './CheckList';

function LocalPackageBanner({ path, checking, store }: { path: string; checking: boolean; store: InstallerStore }) {
  const t = store.strings.verify;
  return (
    <div className="surface local-pkg-banner">
      <span className="item-icon" data-tone="brand">
        <Box20Regular />
      </span>
      <div className="local-pkg-copy">
        <div className="local-pkg-title">
          <strong>{lastPathPart(path) ?? path}</strong>
          <Badge appearance="tint" color="brand" size="small">
            {t.localBadge}
          </Badge>
        </div>
        <p title={path}>{path}</p>
      </div>
      <Button appearance="secondary" size="small" className="card-action-btn" aria-label={t.changeLocalAria} disabled={checking} onClick={() => void store.pickLocalPackage()}>
        {t.changeLocalBtn}
      </Button>
    </div>
  );
}

function verifyRows(state: UiState, checking: boolean, store: InstallerStore): CheckItem[] {
  const t = store.strings.verify;
  const v = state.verified;
  const status: RowStatus = v ? 'ok' : checking ? 'checking' : 'pending';
  return [
    { id: 'signature', title: t.sigTitle, detail: v ? t.sigValid(v.signature) : t.sigPending, status },
    { id: 'publisher', title: t.pubTitle, detail: v ? `CN=${v.publisher}` : t.pubPending, status },
    { id: 'issuer', title: t.issuerTitle, detail: v?.issuer ? v.issuer : t.issuerPending, status },
    { id: 'identity', title: t.manifestTitle, detail: v ? `${v.identity} · v${v.version} · ${formatSize(v.size)}` : t.manifestPending, status },
  ];
}

export function VerifyScreen({ state, store, checking }: { state: UiState; store: InstallerStore; checking: boolean }) {
  const t = store.strings;
  const savedOnly = state.mode === 'download' && !!state.verified;
  const installed = state.app?.registered_version ?? (state.update.status === 'checked' ? state.update.result.installed_version : null);
  return (
    <>
      {savedOnly ? (
        <ScreenHeading icon={<ShieldCheckmark20Regular />} title={t.verify.saved} description={t.verify.savedTo(state.directory ?? '')} tone="success" />
      ) : (
        <ScreenHeading icon={<ShieldCheckmark20Regular />} title={t.verify.title} description={t.verify.desc} />
      )}
      {state.verified && needsVersionReview(state) ? (
        <MessageBar intent="warning">
          <MessageBarBody>{t.verify.reviewVersion(installed ?? '—', state.verified.version)}</MessageBarBody>
        </MessageBar>
      ) : null}
      {state.localPackage !== null ? <LocalPackageBanner path={state.localPackage} checking={checking} store={store} /> : null}
      <CheckList items={verifyRows(state, checking, store)} t={t} />
    </>
  );
}
