import { Button, Dialog, DialogActions, DialogBody, DialogSurface, DialogTitle } from '@fluentui/react-components';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import type { DialogEntry } from '../view/footerActions';

export interface SettingsDialogProps {
  open: boolean;
  entry: DialogEntry;
  installer: InstallerStore;
  state: UiState;
  onClose: () => void;
}

// Stands in until the dialog's pages exist: it opens on the page asked for and closes again.
export function SettingsDialog({ open, entry, installer, onClose }: SettingsDialogProps) {
  const t = installer.strings.settings;
  return (
    <Dialog open={open} onOpenChange={(_, data) => (data.open ? undefined : onClose())}>
      <DialogSurface className="settings-surface" data-entry={entry}>
        <DialogBody>
          <DialogTitle>{t.titles[entry]}</DialogTitle>
          <DialogActions>
            <Button appearance="primary" onClick={onClose}>
              {t.done}
            </Button>
          </DialogActions>
        </DialogBody>
      </DialogSurface>
    </Dialog>
  );
}
