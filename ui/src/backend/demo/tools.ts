import type { Arch, CacheEntry, ToolsOverview } from '../types';
import { latestVersion, packageSize, suggestedFolder } from './constants';
import type { Args, DemoContext } from './context';
import { diagnosticsReport } from './checks';
import { toArch, type DemoState } from './state';
import { verifyPackage } from './updates';

function cacheEntry(state: DemoState, arch: Arch): CacheEntry {
  const saved = state.saved[arch];
  const complete = saved >= packageSize;
  return {
    arch,
    file: `Quillon-${arch}.msix`,
    stale: false,
    version: complete ? latestVersion : null,
    bytes: complete ? packageSize : 0,
    partial: complete ? 0 : saved,
    saved,
  };
}

function overview(state: DemoState): ToolsOverview {
  return {
    directory: state.folder,
    pending: state.pending,
    suggestion: suggestedFolder,
    limit: state.limit,
    history: [],
    last_check: null,
    last_install: null,
    entries: [cacheEntry(state, 'x64'), cacheEntry(state, 'arm64')],
  };
}

// Each action's effect on the sample state, applied before the answer.
const effects: Record<string, (state: DemoState, args: Args) => void> = {
  limit: (state, args) => {
    state.limit = typeof args.value === 'number' ? args.value : 0;
  },
  dismiss: (state) => {
    state.pending = null;
  },
  'clean-file': (state, args) => {
    state.saved[toArch(args.arch)] = 0;
  },
  'clean-part': (state, args) => {
    state.saved[toArch(args.arch)] = 0;
  },
};

export async function toolsAction(ctx: DemoContext, args: Args): Promise<unknown> {
  const { state } = ctx;
  const action = String(args.action ?? '');
  const arch = toArch(args.arch);
  if (action === 'diagnose') return diagnosticsReport(ctx);
  effects[action]?.(state, args);
  if (action === 'verify') return verifyPackage(ctx, { arch });
  if (action === 'export') {
    const verified = await verifyPackage(ctx, { arch });
    return { path: `${state.folder}\\Quillon-offline-${arch}`, verified };
  }
  return overview(state);
}
