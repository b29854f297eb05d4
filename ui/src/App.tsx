import { FluentProvider, MessageBar, MessageBarActions, MessageBarBody, Button } from '@fluentui/react-components';
import { Dismiss16Regular } from '@fluentui/react-icons';
import { Suspense, lazy, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { AppBar } from './components/AppBar';
import { ConfirmCloseDialog } from './components/ConfirmCloseDialog';
import { DropOverlay } from './components/DropOverlay';
import { FooterBar } from './components/FooterBar';
import { StepSidebar } from './components/StepSidebar';
import { useDarkScheme } from './hooks/useDarkScheme';
import { useContextMenuGuard, useEnterKey } from './hooks/usePageKeys';
import { ScreenView } from './screens/ScreenView';
import { SupportActions } from './screens/SupportActions';
import type { InstallerStore } from './store/InstallerStore';
import { darkTheme, lightTheme } from './theme/theme';
import type { DialogEntry } from './view/footerActions';

// The dialog is a document of its own, fetched the first time it opens.
const SettingsDialog = lazy(() => import('./settings/SettingsDialog').then((module) => ({ default: module.SettingsDialog })));

export function App({ installer }: { installer: InstallerStore }) {
  const state = useSyncExternalStore(installer.subscribe, installer.getSnapshot);
  const dark = useDarkScheme();
  const [dialog, setDialog] = useState<{ open: boolean; entry: DialogEntry }>({ open: false, entry: 'settings' });
  const settingsButton = useRef<HTMLButtonElement>(null);
  const changeDirButton = useRef<HTMLButtonElement>(null);
  const returnFocus = useRef<HTMLButtonElement | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const shownStep = useRef<string | null>(null);
  const t = installer.strings;
  const step = state.screen.step;

  useEffect(() => {
    void installer.start();
  }, [installer]);

  // A new step starts at the top with its title focused, so a screen reader reads it next.
  useEffect(() => {
    if (shownStep.current === step) return;
    const first = shownStep.current === null;
    shownStep.current = step;
    if (first) return;
    if (scroller.current) scroller.current.scrollTop = 0;
    scroller.current?.querySelector<HTMLElement>('[data-screen-title]')?.focus({ preventScroll: true });
  }, [step]);

  useEnterKey(installer, state, dialog.open);
  useContextMenuGuard(!installer.demo);

  const openDialog = (entry: DialogEntry) => {
    returnFocus.current = entry === 'directory' ? changeDirButton.current : settingsButton.current;
    setDialog({ open: true, entry });
  };
  const closeDialog = () => {
    setDialog((current) => ({ ...current, open: false }));
    returnFocus.current?.focus();
  };
  const screen = state.screen;

  return (
    <FluentProvider theme={dark ? darkTheme : lightTheme} className="installer" data-theme={dark ? 'dark' : 'light'}>
      <AppBar store={installer} state={state} open={openDialog} settingsButton={settingsButton} />
      <div className="app-layout">
        <StepSidebar state={state} store={installer} />
        <main className="workspace">
          <div className="workspace-scroll" ref={scroller}>
            <div className="workspace-content" data-screen={step}>
              <ScreenView state={state} store={installer} open={openDialog} changeDirButton={changeDirButton} />
              <SupportActions state={state} store={installer} open={openDialog} />
              {state.notice ? (
                <MessageBar intent={state.notice.intent} className="notice">
                  <MessageBarBody>{state.notice.text}</MessageBarBody>
                  <MessageBarActions
                    containerAction={
                      <Button appearance="transparent" aria-label={t.closeNoticeAria} icon={<Dismiss16Regular />} onClick={() => installer.dismissNotice()} />
                    }
                  />
                </MessageBar>
              ) : null}
            </div>
          </div>
          <FooterBar state={state} store={installer} open={openDialog} />
        </main>
      </div>
      {state.draggingFile ? <DropOverlay t={t} /> : null}
      {dialog.open ? (
        <Suspense fallback={null}>
          <SettingsDialog open={dialog.open} entry={dialog.entry} installer={installer} state={state} onClose={closeDialog} />
        </Suspense>
      ) : null}
      <ConfirmCloseDialog
        open={screen.step === 'install' && screen.confirmClose}
        machine={screen.step === 'install' && screen.scope === 'machine'}
        store={installer}
      />
    </FluentProvider>
  );
}
