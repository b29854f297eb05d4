import { useEffect, useRef } from 'react';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import { allowsContextMenu } from '../view/contextMenu';
import { enterAction, isBareEnter } from '../view/enterKey';

// Enter as the screen's main step while the dialog is closed. The handler reads the latest
// record through a ref so it is registered once.
export function useEnterKey(store: InstallerStore, state: UiState, dialogOpen: boolean): void {
  const latest = useRef({ state, dialogOpen });
  latest.current = { state, dialogOpen };
  useEffect(() => {
    const press = (event: KeyboardEvent) => {
      if (latest.current.dialogOpen || !isBareEnter(event)) return;
      const action = enterAction(store, latest.current.state);
      if (!action) return;
      event.preventDefault();
      void action();
    };
    window.addEventListener('keydown', press);
    return () => window.removeEventListener('keydown', press);
  }, [store]);
}

// A web page's menu (reload, inspect, save) makes no sense in the installer's window; the
// demonstration in a browser keeps it.
export function useContextMenuGuard(enabled: boolean): void {
  useEffect(() => {
    if (!enabled) return;
    const menu = (event: MouseEvent) => {
      if (!allowsContextMenu(event.target)) event.preventDefault();
    };
    document.addEventListener('contextmenu', menu);
    return () => document.removeEventListener('contextmenu', menu);
  }, [enabled]);
}
