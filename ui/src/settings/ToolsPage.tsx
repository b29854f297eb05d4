import { useCallback, useEffect, useState } from 'react';
import { MessageBar, MessageBarBody, Spinner } from '@fluentui/react-components';
import { normalizeError } from '../backend';
import { CachePane } from './CachePane';
import { HistoryPane } from './HistoryPane';
import { errorText, say } from './pairs';
import type { PageBase, ToolsPageName } from './pages';
import type { Overview } from './toolsFormat';
import { UpgradePane } from './UpgradePane';

interface ToolsProps extends PageBase {
  page: ToolsPageName;
  onClose: () => void;
}

export interface PaneNotice {
  intent: 'success' | 'error';
  text: string;
}

export interface CleanupConfirm {
  action: 'clean-file' | 'clean-part';
  arch: string;
}

export type RunPane = (call: () => Promise<unknown>) => Promise<void>;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

export function ToolsPage({ page, installer, state, busy, setBusy, onClose }: ToolsProps) {
  const locale = state.locale;
  const [overview, setOverview] = useState<Overview | null>(null);
  const [notice, setNotice] = useState<PaneNotice | null>(null);
  const [confirm, setConfirm] = useState<CleanupConfirm | null>(null);

  // Each answer speaks for itself: an overview replaces the one on view, an export names its
  // folder, a verification names the package.
  const runPane: RunPane = useCallback(
    async (call) => {
      setBusy(true);
      setNotice(null);
      setConfirm(null);
      try {
        const answer = await call();
        if (!isRecord(answer)) return;
        if ('entries' in answer) setOverview(answer as unknown as Overview);
        if (typeof answer.path === 'string') {
          setNotice({ intent: 'success', text: say(locale, '离线套件已导出至 ', 'Offline bundle saved to ') + answer.path });
        }
        if (typeof answer.identity === 'string') {
          setNotice({ intent: 'success', text: `${say(locale, '验签通过', 'Verified')} · ${answer.identity} v${String(answer.version ?? '')}` });
        }
      } catch (failure) {
        setNotice({ intent: 'error', text: errorText(normalizeError(failure)) });
      } finally {
        setBusy(false);
      }
    },
    [locale, setBusy],
  );

  useEffect(() => {
    if (page !== 'upgrade') void runPane(() => installer.tools({ action: 'overview' }));
    // The overview is read once per entry into the page, not again when the locale changes.
  }, [page, installer]);

  const pane = { installer, state, busy, setBusy, runPane, onClose };
  return (
    <div className="tool-pane">
      {busy ? <Spinner size="tiny" label={say(locale, '正在处理…', 'Working…')} /> : null}
      {notice ? (
        <MessageBar intent={notice.intent} layout="multiline">
          <MessageBarBody>{notice.text}</MessageBarBody>
        </MessageBar>
      ) : null}
      {page === 'upgrade' ? <UpgradePane {...pane} /> : null}
      {page === 'cache' && overview ? <CachePane {...pane} overview={overview} confirm={confirm} setConfirm={setConfirm} /> : null}
      {page === 'history' && overview ? <HistoryPane {...pane} overview={overview} /> : null}
    </div>
  );
}
