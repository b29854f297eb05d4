import type { Ref } from 'react';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import type { OpenDialog } from '../view/footerActions';
import { DownloadScreen } from './DownloadScreen';
import { EnvironmentScreen } from './EnvironmentScreen';
import { ErrorScreen } from './ErrorScreen';
import { InstallScreen } from './InstallScreen';
import { ResultScreen } from './ResultScreen';
import { UninstallScreen } from './UninstallScreen';
import { VerifyScreen } from './VerifyScreen';
import { WelcomeScreen } from './WelcomeScreen';

interface ScreenViewProps {
  state: UiState;
  store: InstallerStore;
  open: OpenDialog;
  changeDirButton: Ref<HTMLButtonElement>;
}

export function ScreenView({ state, store, open, changeDirButton }: ScreenViewProps) {
  const t = store.strings;
  const screen = state.screen;
  const result = {
    t,
    crossAccount: !!state.app?.cross_account_admin,
    launchIssue: state.launchStatus === 'failed',
  };
  switch (screen.step) {
    case 'welcome':
      return <WelcomeScreen state={state} store={store} />;
    case 'environment':
      return <EnvironmentScreen screen={screen} t={t} locale={state.locale} downloadOnly={state.mode === 'download'} store={store} />;
    case 'download':
      return <DownloadScreen state={state} store={store} open={open} changeDirButton={changeDirButton} />;
    case 'verify':
      return <VerifyScreen state={state} store={store} checking={screen.checking} />;
    case 'install':
      return <InstallScreen screen={screen} t={t} />;
    case 'complete':
      return (
        <ResultScreen
          {...result}
          uninstalled={false}
          version={screen.version}
          warnings={screen.warnings}
          removeData={false}
          provisionedOnly={screen.provisionedOnly}
          alreadyCurrent={screen.alreadyCurrent}
        />
      );
    case 'uninstalled':
      return (
        <ResultScreen {...result} uninstalled version="" warnings={screen.warnings} removeData={screen.removeData} provisionedOnly={false} alreadyCurrent={false} />
      );
    case 'uninstall':
      return <UninstallScreen screen={screen} t={t} />;
    case 'error':
      return <ErrorScreen screen={screen} t={t} />;
  }
}
