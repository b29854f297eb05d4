import { useState } from 'react';
import { Dialog, DialogSurface } from '@fluentui/react-components';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import { SettingsDialogBody } from './SettingsDialogBody';
import type { SettingsEntry } from './pages';
import './settings.css';

export interface SettingsDialogProps {
  open: boolean;
  entry: SettingsEntry;
  installer: InstallerStore;
  state: UiState;
  onClose: () => void;
}

// The window unmounts the dialog to close it, so every opening starts from fresh state.
export function SettingsDialog({ open, entry, installer, state, onClose }: SettingsDialogProps) {
  const [busy, setBusy] = useState(false);
  return (
    <Dialog
      open={open}
      modalType="modal"
      onOpenChange={(_event, data) => {
        // A running action must finish where the user can see its outcome.
        if (!data.open && !busy) onClose();
      }}
    >
      <DialogSurface className="settings-surface">
        <SettingsDialogBody entry={entry} installer={installer} state={state} busy={busy} setBusy={setBusy} onClose={onClose} />
      </DialogSurface>
    </Dialog>
  );
}
