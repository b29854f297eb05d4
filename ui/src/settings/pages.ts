import type { RefObject } from 'react';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';

export type SettingsPage = 'settings' | 'directory' | 'autoUpdate' | 'uninstall' | 'log' | 'diagnose' | 'cache' | 'history' | 'upgrade';
export type SettingsEntry = 'settings' | 'upgrade' | 'directory' | 'diagnose' | 'log' | 'uninstall';
export type ToolsPageName = 'cache' | 'history' | 'upgrade';

// What every page of the dialog shares: the store, its snapshot and the dialog-wide busy flag.
export interface PageBase {
  installer: InstallerStore;
  state: UiState;
  busy: boolean;
  setBusy: (busy: boolean) => void;
}

export interface TitledPage extends PageBase {
  titleRef: RefObject<HTMLHeadingElement | null>;
}

export function isWelcome(state: UiState): boolean {
  return state.screen.step === 'welcome';
}
