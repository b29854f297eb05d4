import { useEffect, useSyncExternalStore } from 'react';
import { Body1, Button, MessageBar, MessageBarBody, Text, Title3, makeStyles, tokens } from '@fluentui/react-components';
import type { InstallerStore } from './store/InstallerStore';
import type { Screen } from './store/types';
import type { StringTable } from './i18n';
import { primaryButton } from './view/primaryAction';
import iconUrl from './assets/app-icon.png';

const useStyles = makeStyles({
  page: { display: 'flex', flexDirection: 'column', height: '100vh', boxSizing: 'border-box' },
  header: { display: 'flex', alignItems: 'center', gap: tokens.spacingHorizontalM, padding: tokens.spacingVerticalL },
  main: { flexGrow: 1, overflow: 'auto', padding: `0 ${tokens.spacingHorizontalL}` },
  footer: {
    display: 'flex',
    justifyContent: 'flex-end',
    gap: tokens.spacingHorizontalS,
    padding: tokens.spacingVerticalL,
    borderTop: `1px solid ${tokens.colorNeutralStroke2}`,
  },
});

function screenTitle(screen: Screen, t: StringTable): string {
  switch (screen.step) {
    case 'uninstall':
      return t.uninstallScreen.title;
    case 'uninstalled':
      return t.result.uninstallDone;
    case 'error':
      return screen.source === 'uninstall' ? t.uninstallScreen.title : t.errorScreen.stepFailed(t.steps[screen.source === 'welcome' ? 'welcome' : screen.source]);
    default:
      return t.steps[screen.step];
  }
}

// A plain view of the store until the screens exist: the screen, its notice and the footer's
// primary button, which the window's styled-paint hand-shake looks for.
export function App({ installer }: { installer: InstallerStore }) {
  const styles = useStyles();
  const state = useSyncExternalStore(installer.subscribe, installer.getSnapshot);
  const t = installer.strings;
  const primary = primaryButton(installer, state);

  useEffect(() => {
    void installer.start();
  }, [installer]);

  return (
    <div className={styles.page} data-screen={state.screen.step}>
      <header className={styles.header}>
        <img src={iconUrl} width={32} height={32} alt="" />
        <Title3>{t.windowTitle}</Title3>
        {installer.demo ? <Text italic>{t.demoBadge}</Text> : null}
      </header>
      <main className={styles.main}>
        <Body1>{screenTitle(state.screen, t)}</Body1>
        {state.screen.step === 'error' ? <Body1 role="alert">{state.screen.error.message}</Body1> : null}
        {state.notice ? (
          <MessageBar intent={state.notice.intent}>
            <MessageBarBody>{state.notice.text}</MessageBarBody>
          </MessageBar>
        ) : null}
      </main>
      <footer className={`${styles.footer} footer-actions`}>
        {primary ? (
          <Button appearance="primary" className="primary-cta" disabled={!primary.run} onClick={() => void primary.run?.()}>
            {primary.label}
          </Button>
        ) : null}
      </footer>
    </div>
  );
}
