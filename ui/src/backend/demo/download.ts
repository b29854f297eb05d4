import type { DownloadStart } from '../types';
import {
  downloadStep, firstTickDelay, hiccupThreshold, latestVersion, packageSize, pausedEventDelay, tickDelay, vendorCdnHost,
} from './constants';
import type { Args, DemoContext } from './context';
import { fireOnce, inScenario, nowSeconds, toArch, type DemoState } from './state';

// One timer handle for the whole simulation: the store runs one download at a time, and a
// pause must cancel whatever comes next, a tick or the end of a network hiccup.
function schedule(state: DemoState, ms: number, step: () => void): void {
  stopSimulation(state);
  state.timer = setTimeout(() => {
    state.timer = null;
    step();
  }, ms);
}

export function stopSimulation(state: DemoState): void {
  if (state.timer !== null) clearTimeout(state.timer);
  state.timer = null;
}

function setPosition(state: DemoState, position: number): void {
  state.position = position;
  state.saved[state.arch] = position;
}

function tick(ctx: DemoContext): void {
  const { state, bus } = ctx;
  setPosition(state, Math.min(packageSize, state.position + downloadStep));
  bus.emit('download-progress', { downloaded: state.position, total: packageSize, percent: (state.position / packageSize) * 100 });
  if (state.position >= packageSize) {
    bus.emit('download-done', { total: packageSize });
    return;
  }
  if (state.position >= hiccupThreshold && fireOnce(state, 'hiccup')) {
    startHiccup(ctx);
    return;
  }
  schedule(state, tickDelay, () => tick(ctx));
}

function hiccupPhase(state: DemoState): 'restarting' | 'fallback' | 'retrying' {
  if (inScenario(state, 'restart')) return 'restarting';
  if (inScenario(state, 'fallback')) return 'fallback';
  return 'retrying';
}

// The one network hiccup of the page's life; `stall` goes quiet without any status at all.
function startHiccup(ctx: DemoContext): void {
  const { state, bus } = ctx;
  const phase = hiccupPhase(state);
  if (phase === 'restarting') setPosition(state, 0);
  const delayMs = phase === 'fallback' ? 0 : 3000;
  const stalled = inScenario(state, 'stall');
  const status = (p: string, d: number) => ({ phase: p, retry: 1, max_retries: 8, delay_ms: d, saved: state.position });
  if (!stalled) bus.emit('download-status', status(phase, delayMs));
  const wait = stalled ? 8000 : delayMs === 0 ? 1500 : delayMs;
  schedule(state, wait, () => {
    if (!stalled) bus.emit('download-status', status('transferring', 0));
    tick(ctx);
  });
}

export function startDownload(ctx: DemoContext, args: Args): DownloadStart {
  const { state } = ctx;
  state.arch = toArch(args.arch);
  state.position = state.saved[state.arch];
  state.pending = {
    arch: state.arch,
    mode: typeof args.mode === 'string' ? args.mode : 'guided',
    phase: 'download',
    time: nowSeconds(),
    directory: state.folder,
  };
  state.localMsix = null;
  const complete = state.position >= packageSize;
  if (!complete) schedule(state, firstTickDelay, () => tick(ctx));
  return {
    url: `https://${vendorCdnHost}/releases/${latestVersion}/Quillon-${state.arch}.msix`,
    dest: `${state.folder}\\Quillon-${state.arch}.msix`,
    source: 'store',
    source_label: 'Microsoft Store',
    resumed_from: state.position,
    total: complete ? packageSize : 0,
    complete,
  };
}

export function pauseDownload({ state, bus }: DemoContext): null {
  stopSimulation(state);
  if (inScenario(state, 'pause-at-end')) {
    setPosition(state, packageSize);
    bus.emit('download-done', { total: packageSize });
  } else {
    setTimeout(() => bus.emit('download-paused', {}), pausedEventDelay);
  }
  return null;
}

export function discardPackage({ state }: DemoContext): null {
  state.localMsix = null;
  setPosition(state, 0);
  return null;
}
