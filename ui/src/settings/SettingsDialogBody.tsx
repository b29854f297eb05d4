import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Button, DialogActions, DialogBody, DialogContent, DialogTitle, MessageBar, MessageBarBody, Spinner } from '@fluentui/react-components';
import { normalizeError } from '../backend';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import { canSaveAutoUpdate, storedChoice, type AutoMode } from './autoUpdateRules';
import { AutoUpdatePage } from './AutoUpdatePage';
import { DiagnosticsPage } from './DiagnosticsPage';
import { DirectoryPage } from './DirectoryPage';
import { FeedbackPreviewPage } from './FeedbackPreviewPage';
import { SettingsFooter } from './SettingsFooter';
import { SettingsHome } from './SettingsHome';
import { ToolsPage } from './ToolsPage';
import { UninstallPage } from './UninstallPage';
import type { SettingsEntry, SettingsPage } from './pages';
import type { DiagnosticsReport } from './report';
import { useActionRunner } from './useActionRunner';

interface BodyProps {
  entry: SettingsEntry;
  installer: InstallerStore;
  state: UiState;
  busy: boolean;
  setBusy: (busy: boolean) => void;
  onClose: () => void;
}

// Focus goes to the new page's title (or the folder input) once it is on screen, so a screen
// reader announces where the user is.
function useFocusOnPageChange(page: SettingsPage, titleRef: React.RefObject<HTMLElement | null>, inputRef: React.RefObject<HTMLInputElement | null>) {
  useEffect(() => {
    if (page === 'log') return;
    const frame = requestAnimationFrame(() => {
      const target = page === 'directory' ? inputRef.current : titleRef.current;
      target?.focus({ preventScroll: true });
    });
    return () => cancelAnimationFrame(frame);
  }, [page, titleRef, inputRef]);
}

// Reads the scheduled-update state once per opening from the settings page; a late answer
// after the dialog closed changes nothing here.
function useAutoUpdateReading(entry: SettingsEntry, installer: InstallerStore, state: UiState, setError: (text: string) => void) {
  const [reading, setReading] = useState(entry === 'settings' && state.autoUpdate === null);
  const started = useRef(false);
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    if (entry === 'settings' && !started.current) {
      started.current = true;
      installer.loadAutoUpdate().then(
        () => mounted.current && setReading(false),
        (failure: unknown) => {
          if (!mounted.current) return;
          setError(normalizeError(failure).message);
          setReading(false);
        },
      );
    }
    return () => {
      mounted.current = false;
    };
  }, [entry, installer, setError]);
  return reading;
}

export function SettingsDialogBody({ entry, installer, state, busy, setBusy, onClose }: BodyProps) {
  const t = installer.strings;
  const [page, setPage] = useState<SettingsPage>(entry);
  const [report, setReport] = useState<DiagnosticsReport | null>(null);
  const [directoryInput, setDirectoryInput] = useState(state.directory ?? '');
  const [modeChoice, setModeChoice] = useState<AutoMode>('off');
  const [daysChoice, setDaysChoice] = useState(1);
  const [removeData, setRemoveData] = useState(false);
  const { error, setError, run } = useActionRunner(setBusy);
  const titleRef = useRef<HTMLHeadingElement | null>(null);
  const inputRef = useRef<HTMLInputElement | null>(null);
  const reading = useAutoUpdateReading(entry, installer, state, setError);
  useFocusOnPageChange(page, titleRef, inputRef);

  // A folder that arrives while the input is still empty fills it.
  useEffect(() => {
    if (state.directory) setDirectoryInput((typed) => (typed === '' ? (state.directory ?? '') : typed));
  }, [state.directory]);

  const go = (next: SettingsPage) => {
    setError('');
    if (next === 'settings') setReport(null);
    if (next === 'directory') setDirectoryInput(installer.getSnapshot().directory ?? '');
    if (next === 'autoUpdate') {
      const choice = storedChoice(installer.getSnapshot().autoUpdate);
      setModeChoice(choice.mode);
      setDaysChoice(choice.days);
    }
    if (next === 'uninstall') setRemoveData(false);
    setPage(next);
  };
  const back = () => (entry === 'settings' && page !== 'settings' ? go('settings') : onClose());
  const backLabel = entry === 'settings' ? t.settings.back : t.settings.cancel;
  const base = { installer, state, busy, setBusy };

  if (page === 'diagnose') {
    return (
      <DiagnosticsPage
        {...base}
        titleRef={titleRef}
        initialReport={report}
        onPreview={(kept) => {
          setReport(kept);
          go('log');
        }}
        onBack={back}
        backLabel={entry === 'settings' ? t.settings.back : t.footer.close}
        onClose={onClose}
      />
    );
  }
  if (page === 'log') {
    return (
      <FeedbackPreviewPage
        {...base}
        report={report}
        onBack={report ? () => go('diagnose') : onClose}
      />
    );
  }

  const saveDirectory = async (path?: string) => {
    const saved = await run(() => installer.changeDirectory(path));
    if (!saved?.value) return;
    if (entry === 'settings' && installer.getSnapshot().screen.step === 'welcome') go('settings');
    else onClose();
  };
  const saveAutoUpdate = async () => {
    if (await run(() => installer.saveAutoUpdate(modeChoice, daysChoice))) go('settings');
  };
  const confirmUninstall = () => {
    onClose();
    void installer.uninstall(removeData);
  };

  const pages: Record<Exclude<SettingsPage, 'diagnose' | 'log'>, () => ReactNode> = {
    settings: () => <SettingsHome installer={installer} state={state} busy={busy} reading={reading} run={run} go={go} />,
    directory: () => (
      <DirectoryPage
        installer={installer}
        state={state}
        busy={busy}
        input={directoryInput}
        setInput={setDirectoryInput}
        inputRef={inputRef}
        onSave={saveDirectory}
        run={run}
      />
    ),
    autoUpdate: () => (
      <AutoUpdatePage installer={installer} busy={busy} mode={modeChoice} setMode={setModeChoice} days={daysChoice} setDays={setDaysChoice} />
    ),
    uninstall: () => <UninstallPage installer={installer} removeData={removeData} setRemoveData={setRemoveData} />,
    cache: () => <ToolsPage page="cache" {...base} onClose={onClose} />,
    history: () => <ToolsPage page="history" {...base} onClose={onClose} />,
    upgrade: () => <ToolsPage page="upgrade" {...base} onClose={onClose} />,
  };

  const primary: Partial<Record<SettingsPage, ReactNode>> = {
    directory: (
      <Button appearance="primary" type="submit" form="directory-form" disabled={busy || directoryInput.trim() === ''}>
        {t.settings.save}
      </Button>
    ),
    autoUpdate: (
      <Button appearance="primary" disabled={!canSaveAutoUpdate(busy, modeChoice, daysChoice, state.autoUpdate)} onClick={() => void saveAutoUpdate()}>
        {t.settings.save}
      </Button>
    ),
    uninstall: (
      <Button appearance="primary" className="danger-button" onClick={confirmUninstall}>
        {t.settings.confirmUninstall}
      </Button>
    ),
  };

  return (
    <DialogBody>
      <DialogTitle ref={titleRef} tabIndex={-1} data-screen-title="">
        {t.settings.titles[page]}
      </DialogTitle>
      <DialogContent key={page} className="settings-content">
        {pages[page]()}
        {error ? (
          <MessageBar intent="error">
            <MessageBarBody>{error}</MessageBarBody>
          </MessageBar>
        ) : null}
      </DialogContent>
      {page === 'settings' ? (
        <SettingsFooter installer={installer} state={state} busy={busy} onDone={onClose} />
      ) : (
        <DialogActions>
          {busy ? <Spinner size="extra-tiny" aria-label={t.settings.savingAria} /> : null}
          <Button appearance="secondary" disabled={busy} onClick={back}>
            {backLabel}
          </Button>
          {primary[page] ?? null}
        </DialogActions>
      )}
    </DialogBody>
  );
}
