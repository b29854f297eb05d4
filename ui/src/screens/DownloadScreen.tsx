import { Badge, Button, ProgressBar } from '@fluentui/react-components';
import { ArrowDownload20Regular, Box20Regular, Info16Regular } from '@fluentui/react-icons';
import { useEffect, useState, type Ref } from 'react';
import type { InstallerStore } from '../store/InstallerStore';
import type { DownloadView, UiState } from '../store/types';
import { ScreenHeading } from '../components/ScreenHeading';
import { downloadFilename, downloadFootnote, downloadSource, downloadStatusText } from '../view/downloadText';
import { formatEta, formatSize, formatSpeed } from '../view/format';
import type { OpenDialog } from '../view/footerActions';
import { sourceLine } from '../view/sourceHosts';
import { RetryCountdown } from './RetryCountdown';

const waitingAfterMs = 5000;

// The view that has stood still for 5 s while the transfer runs: the status then says that
// the server is being waited for.
function useWaitingMarker(view: DownloadView): boolean {
  const [stale, setStale] = useState<DownloadView | null>(null);
  useEffect(() => {
    if (view.status !== 'running' || view.network) return;
    const timer = setTimeout(() => setStale(view), waitingAfterMs);
    return () => clearTimeout(timer);
  }, [view]);
  return stale === view && view.status === 'running' && !view.network;
}

interface DownloadScreenProps {
  state: UiState;
  store: InstallerStore;
  open: OpenDialog;
  changeDirButton: Ref<HTMLButtonElement>;
}

function Stats({ view, waiting, store }: { view: DownloadView; waiting: boolean; store: InstallerStore }) {
  const t = store.strings;
  const retry = view.status === 'running' ? view.network : undefined;
  const known = view.total > 0;
  const showSpeed = view.speed > 0 && !waiting && !retry && view.status !== 'paused' && view.status !== 'complete';
  const left = known ? view.total - view.downloaded : 0;
  return (
    <div className="download-stats digits">
      {retry ? (
        <span>
          {t.download.saved(formatSize(retry.saved))}
          {retry.delay_ms !== 0 ? (
            <>
              {' · '}
              <RetryCountdown key={retry.retryAt} retryAt={retry.retryAt} now={store.now} t={t} />
            </>
          ) : null}
        </span>
      ) : (
        <span>{formatSize(view.downloaded) + (known ? ` / ${formatSize(view.total)}` : '')}</span>
      )}
      {showSpeed ? <span>{formatSpeed(view.speed) + (left > 0 ? ` · ${formatEta(left / view.speed, t)}` : '')}</span> : null}
    </div>
  );
}

export function DownloadScreen({ state, store, open, changeDirButton }: DownloadScreenProps) {
  const t = store.strings;
  const view = state.download;
  const waiting = useWaitingMarker(view);
  const paused = view.status === 'paused';
  const known = view.total > 0;
  return (
    <>
      <ScreenHeading
        icon={<ArrowDownload20Regular />}
        title={t.download.title}
        description={view.completedWhilePausing ? t.download.completedWhilePausing : t.download.desc}
      />
      <div className="surface download-card">
        <div className="file-heading">
          <span className="screen-emblem" data-tone="brand">
            <Box20Regular />
          </span>
          <div>
            <h2>{downloadFilename(state)}</h2>
            <p>{sourceLine(downloadSource(state))}</p>
          </div>
          {paused ? (
            <Badge appearance="tint" color="warning">
              {t.download.pausedBadge}
            </Badge>
          ) : null}
        </div>
        <div className="progress-heading">
          <span role="status">{downloadStatusText(view, waiting, t)}</span>
          {known ? <span className="digits">{`${Math.min(100, view.percent).toFixed(1)}%`}</span> : null}
        </div>
        <ProgressBar
          shape="rounded"
          thickness="large"
          aria-label={t.download.progressAria}
          color={view.status === 'complete' ? 'success' : 'brand'}
          value={known || paused ? view.percent / 100 : undefined}
        />
        <Stats view={view} waiting={waiting} store={store} />
        <div className="file-directory">
          <div>
            <strong>{t.download.saveLocation}</strong>
            <p title={state.directory ?? undefined}>{state.directory ?? t.download.noDir}</p>
          </div>
          <Button ref={changeDirButton} appearance="subtle" size="small" disabled={!paused} onClick={() => open('directory')}>
            {t.download.changeDir}
          </Button>
        </div>
      </div>
      <p className="download-footnote">
        <Info16Regular />
        <span>{downloadFootnote(view, t)}</span>
      </p>
    </>
  );
}
