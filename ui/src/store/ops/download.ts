import type { DownloadProgressEvent, DownloadStart, DownloadStatusEvent } from '../../backend';
import type { InstallerStore } from '../InstallerStore';
import { isDownloadActive, lastPathPart } from '../rules';
import { idleDownload } from '../types';
import { addSample, speedOf } from './speed';

const autoVerifyDelay = 500;

export async function startDownload(s: InstallerStore): Promise<void> {
  const st = s.getSnapshot();
  if (st.screen.step !== 'download' || isDownloadActive(st.download) || st.download.status === 'complete') return;
  const request = ++s.downloadRequest;
  s.samples = [];
  s.patch({
    localPackage: null,
    verified: null,
    download: { ...st.download, status: 'connecting', speed: 0, network: undefined, transferNote: undefined, resumedFrom: 0 },
  });
  let answer: DownloadStart;
  try {
    answer = await s.call<DownloadStart>('start_download', { mode: st.mode, arch: st.targetArch });
  } catch (error) {
    if (request === s.downloadRequest) s.failDownload(error);
    return;
  }
  const view = s.getSnapshot().download;
  if (request !== s.downloadRequest || !isDownloadActive(view)) return;
  const filename = lastPathPart(answer.dest);
  const source = answer.source ?? view.source;
  if (view.status === 'connecting') {
    const resumedFrom = answer.resumed_from ?? 0;
    s.patchDownload({ status: 'running', filename, source, resumedFrom, downloaded: resumedFrom, total: answer.total ?? 0 });
  } else {
    s.patchDownload({ filename, source });
  }
  if (answer.complete) s.finishDownload(answer.total, true);
}

export function onDownloadStatus(s: InstallerStore, payload: unknown): void {
  const status = payload as DownloadStatusEvent;
  const view = s.getSnapshot().download;
  if (view.status !== 'running' && view.status !== 'connecting') return;
  s.samples = [];
  if (status.phase === 'transferring') {
    s.patchDownload({ network: undefined, speed: 0, resumedFrom: 0 });
    return;
  }
  // After a restart the old size no longer holds.
  const total = status.phase === 'restarting' ? 0 : view.total;
  s.patchDownload({
    status: 'running',
    speed: 0,
    resumedFrom: 0,
    downloaded: status.saved,
    total,
    percent: total > 0 ? Math.min(100, (100 * status.saved) / total) : 0,
    network: { ...status, retryAt: s.now() + status.delay_ms },
    transferNote: status.phase === 'retrying' ? view.transferNote : status.phase,
  });
}

export function onDownloadProgress(s: InstallerStore, payload: unknown): void {
  const progress = payload as DownloadProgressEvent;
  const view = s.getSnapshot().download;
  if (!isDownloadActive(view)) return;
  const bytes = { downloaded: progress.downloaded, total: progress.total, percent: progress.percent, source: progress.source ?? view.source };
  // While the transfer recovers or pauses, bytes still count but no speed is claimed.
  if (view.network || view.status === 'pausing') {
    s.patchDownload({ ...bytes, speed: 0 });
    return;
  }
  s.samples = addSample(s.samples, s.now(), progress.downloaded);
  s.patchDownload({ ...bytes, speed: speedOf(s.samples), status: 'running' });
}

export function onDownloadPaused(s: InstallerStore): void {
  if (s.getSnapshot().download.status !== 'pausing') return;
  s.patchDownload({ status: 'paused', speed: 0, network: undefined });
}

export function finishDownload(s: InstallerStore, total: number, alreadyComplete: boolean): void {
  const st = s.getSnapshot();
  if (!isDownloadActive(st.download)) return;
  const whilePausing = st.download.status === 'pausing';
  s.patch({
    download: {
      ...st.download,
      status: 'complete',
      total,
      downloaded: total,
      percent: 100,
      speed: 0,
      network: undefined,
      transferNote: undefined,
      cached: alreadyComplete,
      completedWhilePausing: whilePausing,
    },
    mode: whilePausing && st.mode === 'quick' ? 'guided' : st.mode,
  });
  // The user asked to pause: they verify by hand.
  if (whilePausing) return;
  const finished = s.getSnapshot().download;
  setTimeout(() => {
    const now = s.getSnapshot();
    if (now.screen.step === 'download' && now.download === finished) void s.verify();
  }, autoVerifyDelay);
}

export function failDownload(s: InstallerStore, error: unknown): void {
  if (!isDownloadActive(s.getSnapshot().download)) return;
  s.patch({ download: idleDownload });
  s.fail(
    error,
    'download',
    () => {
      s.show({ step: 'download' });
      return s.startDownload();
    },
    'DOWNLOAD_FAILED',
    'retry',
  );
}

export async function pauseDownload(s: InstallerStore): Promise<void> {
  if (s.getSnapshot().download.status !== 'running') return;
  // Paused only once the back end says so.
  s.patchDownload({ status: 'pausing', speed: 0 });
  try {
    await s.call('pause_download');
  } catch (error) {
    if (s.getSnapshot().download.status !== 'pausing') return;
    s.patchDownload({ status: 'running' });
    s.reportError(error);
  }
}
