import type { RefObject } from 'react';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import type { DialogEntry } from '../view/footerActions';

export type SettingsPage = 'settings' | 'directory' | 'autoUpdate' | 'uninstall' | 'log' | 'diagnose' | 'cache' | 'history' | 'upgrade';
// The window opens the dialog on one of these pages.
export type SettingsEntry = DialogEntry;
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
