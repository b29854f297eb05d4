import type { StringTable } from '../i18n';
import type { DownloadView, UiState } from '../store/types';
import { formatSize } from './format';

export function downloadFilename(state: UiState): string {
  if (state.download.filename) return state.download.filename;
  const arch = state.targetArch ?? (state.app?.arch === 'aarch64' ? 'arm64' : 'x64');
  return arch === 'arm64' ? 'Quillon-arm64.msix' : 'Quillon-x64.msix';
}

export function downloadSource(state: UiState): string | undefined {
  return state.download.source ?? (state.update.status === 'checked' ? state.update.result.source : undefined);
}

// The one line that says what the transfer is doing now, first match wins.
export function downloadStatusText(view: DownloadView, waiting: boolean, t: StringTable): string {
  const d = t.download;
  const retry = view.status === 'running' ? view.network : undefined;
  if (view.status === 'complete') return view.cached ? d.pkgReady : d.complete;
  if (view.status === 'paused') return d.paused;
  if (view.status === 'pausing') return d.pausing;
  if (view.status === 'connecting') return d.connecting;
  if (retry?.phase === 'restarting') return d.restarting;
  if (retry?.phase === 'fallback') return d.fallback;
  if (retry) return d.retrying(retry.retry, retry.max_retries);
  if (waiting) return d.waiting;
  if (view.resumedFrom > 0 && view.speed <= 0) return d.resumingFrom(formatSize(view.resumedFrom));
  return d.running;
}

export function downloadFootnote(view: DownloadView, t: StringTable): string {
  const d = t.download;
  if (view.status === 'running' && view.network?.phase === 'retrying') return d.retryNote;
  if (view.status === 'paused') return d.footnote;
  if (view.transferNote === 'fallback') return d.fallbackNote;
  if (view.transferNote === 'restarting') return d.restartNote;
  return d.footnote;
}
