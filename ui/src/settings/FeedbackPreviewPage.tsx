import { useRef, useState } from 'react';
import { Button, DialogActions, DialogBody, DialogContent, DialogTitle, Field, MessageBar, MessageBarBody, Select, Textarea } from '@fluentui/react-components';
import { buildFeedbackSummary } from './feedbackSummary';
import type { PageBase } from './pages';
import type { DiagnosticsReport } from './report';

type Scope = 'summary' | 'session' | 'history' | 'report';
type Status = 'copied' | 'manual' | 'unavailable';

interface FeedbackProps extends PageBase {
  report: DiagnosticsReport | null;
  onBack: () => void;
}

function isScope(value: string): value is Scope {
  return value === 'summary' || value === 'session' || value === 'history' || value === 'report';
}

function unifyLineEnds(text: string): string {
  return text.replace(/\r\n?/g, '\n');
}

export function FeedbackPreviewPage({ installer, state, busy, setBusy, report, onBack }: FeedbackProps) {
  const t = installer.strings;
  // The summary is fixed when the page opens; later changes of the wizard do not rewrite it.
  const [summary] = useState(() => buildFeedbackSummary(state, report));
  const [scope, setScope] = useState<Scope>('summary');
  const [texts, setTexts] = useState<Partial<Record<Scope, string>>>({ summary });
  const [status, setStatus] = useState<Status | null>(null);
  const boxRef = useRef<HTMLTextAreaElement | null>(null);
  const text = texts[scope] ?? '';

  const readLogInto = async (next: 'session' | 'history') => {
    setBusy(true);
    try {
      const log = await installer.readLog(next === 'session');
      if (log.trim() === '') {
        setStatus('unavailable');
        return;
      }
      setTexts((held) => ({ ...held, [next]: `${summary}\n\n${unifyLineEnds(log)}` }));
      setScope(next);
    } catch {
      setStatus('unavailable');
    } finally {
      setBusy(false);
    }
  };

  const choose = (next: Scope) => {
    if (busy) return;
    setStatus(null);
    if (texts[next] !== undefined) {
      setScope(next);
      return;
    }
    if (next === 'report') {
      setTexts((held) => ({ ...held, report: JSON.stringify(report, null, 2) }));
      setScope('report');
      return;
    }
    if (next === 'session' || next === 'history') void readLogInto(next);
  };

  const copy = async () => {
    setBusy(true);
    try {
      await navigator.clipboard.writeText(text);
      setStatus('copied');
    } catch {
      // Without the clipboard the user copies by keyboard from the selected text.
      setStatus('manual');
      boxRef.current?.focus();
      boxRef.current?.select();
    } finally {
      setBusy(false);
    }
  };

  const scopes: Array<[Scope, string]> = [
    ['summary', t.feedbackPreview.summary],
    ['session', t.feedbackPreview.session],
    ['history', t.feedbackPreview.history],
    ...(report ? ([['report', t.feedbackPreview.report]] as Array<[Scope, string]>) : []),
  ];

  return (
    <DialogBody>
      <DialogTitle>{t.feedbackPreview.title}</DialogTitle>
      <DialogContent className="settings-content feedback-preview">
        <p>{t.feedbackPreview.privacy}</p>
        <Field label={t.feedbackPreview.scope}>
          <Select value={scope} disabled={busy} onChange={(_event, data) => isScope(data.value) && choose(data.value)}>
            {scopes.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t.feedbackPreview.edit}>
          <Textarea
            ref={boxRef}
            rows={8}
            resize="vertical"
            spellCheck={false}
            readOnly={busy}
            value={text}
            onChange={(_event, data) => {
              setTexts((held) => ({ ...held, [scope]: data.value }));
              setStatus(null);
            }}
          />
        </Field>
        {status ? (
          <MessageBar intent={status === 'copied' ? 'success' : 'warning'}>
            <MessageBarBody>{t.feedbackPreview[status]}</MessageBarBody>
          </MessageBar>
        ) : null}
      </DialogContent>
      <DialogActions>
        <Button disabled={busy} onClick={onBack}>
          {report ? t.settings.back : t.footer.close}
        </Button>
        <Button appearance="primary" disabled={busy || text.trim() === ''} onClick={() => void copy()}>
          {t.feedbackPreview.copy}
        </Button>
      </DialogActions>
    </DialogBody>
  );
}
