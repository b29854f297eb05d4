import { useEffect, useState } from 'react';
import { Button, DialogBody, DialogContent, DialogTitle, Skeleton, SkeletonItem, Spinner } from '@fluentui/react-components';
import { ChevronDownRegular, ErrorCircleRegular, ShieldCheckmarkRegular } from '@fluentui/react-icons';
import { normalizeError } from '../backend';
import { CheckItem } from './CheckItem';
import { diagnoseContextLines } from './diagnoseContext';
import { groupChecks, isBlocked, type CheckGroups } from './diagnosticsGroups';
import { errorText, say } from './pairs';
import { isWelcome, type TitledPage } from './pages';
import type { DiagnosticsReport } from './report';

interface DiagnosticsProps extends TitledPage {
  initialReport: DiagnosticsReport | null;
  onPreview: (report: DiagnosticsReport) => void;
  onBack: () => void;
  backLabel: string;
  onClose: () => void;
}

function SummaryBand({ loading, error, report, groups, blocked, t }: {
  loading: boolean; error: string; report: DiagnosticsReport | null; groups: CheckGroups; blocked: boolean; t: TitledPage['installer']['strings'];
}) {
  if (loading) {
    return (
      <div className="diagnostics-summary" data-tone="checking" role="status" aria-live="polite" aria-atomic="true">
        <Spinner size="tiny" label={t.diagnostics.loading} />
      </div>
    );
  }
  const counts = report
    ? [
        groups.failed.length > 0 ? t.diagnostics.failed(groups.failed.length) : null,
        groups.warnings.length > 0 ? t.diagnostics.warnings(groups.warnings.length) : null,
        t.diagnostics.passed(groups.passed.length),
      ].filter((count): count is string => count !== null)
    : [];
  const text = error ? t.diagnostics.unavailable : blocked ? t.diagnostics.blocked : t.diagnostics.clear;
  return (
    <div className="diagnostics-summary" data-tone={blocked ? 'danger' : 'success'} role="status" aria-live="polite" aria-atomic="true">
      {blocked ? <ErrorCircleRegular /> : <ShieldCheckmarkRegular />}
      <strong>{text}</strong>
      {counts.length > 0 ? (
        <span className="diagnostics-counts tabular">
          {counts.map((count) => (
            <span key={count}>{count}</span>
          ))}
        </span>
      ) : null}
    </div>
  );
}

function Folded({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <details className="diagnostics-passed">
      <summary>
        <span>{title}</span>
        <ChevronDownRegular className="diagnostics-chevron" />
      </summary>
      {children}
    </details>
  );
}

export function DiagnosticsPage(props: DiagnosticsProps) {
  const { installer, state, busy, titleRef, initialReport, onPreview, onBack, backLabel, onClose } = props;
  const t = installer.strings;
  const [report, setReport] = useState<DiagnosticsReport | null>(initialReport);
  const [loading, setLoading] = useState(initialReport === null);
  const [error, setError] = useState('');

  useEffect(() => {
    if (!loading) return;
    let left = false;
    installer.tools({ action: 'diagnose' }).then(
      (answer) => {
        if (left) return;
        const candidate = answer as DiagnosticsReport | null;
        if (candidate && Array.isArray(candidate.checks) && candidate.checks.length > 0) setReport(candidate);
        else setError(t.diagnostics.empty);
        setLoading(false);
      },
      (failure: unknown) => {
        if (left) return;
        setError(errorText(normalizeError(failure)) || t.diagnostics.empty);
        setLoading(false);
      },
    );
    return () => {
      left = true;
    };
  }, [loading, installer, t]);

  const recheck = () => {
    setReport(null);
    setError('');
    setLoading(true);
  };
  const groups = groupChecks(report);
  const blocked = isBlocked(error, report, groups);
  const suggestion = isWelcome(state) ? (report?.suggestion ?? null) : null;
  const item = (check: (typeof groups.passed)[number]) => (
    <CheckItem key={check.id} {...props} check={check} suggestion={suggestion} onClose={onClose} />
  );
  const passed = <ul className="diagnostics-list selectable">{groups.passed.map(item)}</ul>;
  const zh = state.locale === 'zh';

  return (
    <DialogBody className="diagnostics-body">
      <DialogTitle
        ref={titleRef}
        tabIndex={-1}
        data-screen-title=""
        action={
          <Button size="small" disabled={busy || loading} onClick={recheck}>
            {t.footer.recheck}
          </Button>
        }
      >
        {t.settings.titles.diagnose}
      </DialogTitle>
      <SummaryBand loading={loading} error={error} report={report} groups={groups} blocked={blocked} t={t} />
      <DialogContent key={loading ? 'loading' : 'done'} className="diagnostics-content" aria-label={t.diagnostics.results} aria-busy={loading}>
        {loading ? (
          <Skeleton className="diagnostics-skeleton">
            {Array.from({ length: 10 }, (_, index) => (
              <SkeletonItem key={index} style={{ height: 12 }} />
            ))}
          </Skeleton>
        ) : null}
        {error ? <p role="alert" className="diagnostics-alert">{error}</p> : null}
        {groups.failed.length + groups.warnings.length > 0 ? (
          <ul className="diagnostics-list diagnostics-issues selectable">{[...groups.failed, ...groups.warnings].map(item)}</ul>
        ) : null}
        {groups.passed.length > 0 ? (blocked ? <Folded title={t.diagnostics.passedGroup(groups.passed.length)}>{passed}</Folded> : passed) : null}
        {report?.installer_kind !== undefined ? (
          <Folded title={say(state.locale, '助手版本与部署记录', 'Helper and deployment details')}>
            <div className="diagnostics-context selectable">
              <strong>Quillon Installer v{report.installer}</strong>
              {diagnoseContextLines(zh, report).map((line) => (
                <div key={line}>{line}</div>
              ))}
            </div>
          </Folded>
        ) : null}
      </DialogContent>
      <div className="diagnostics-actions">
        <Button disabled={busy || report === null} onClick={() => report && onPreview(report)}>
          {t.feedbackPreview.title}
        </Button>
        <Button appearance="primary" disabled={busy} onClick={onBack}>
          {backLabel}
        </Button>
      </div>
    </DialogBody>
  );
}
