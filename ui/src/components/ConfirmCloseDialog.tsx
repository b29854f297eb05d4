import { Button, Dialog, DialogActions, DialogBody, DialogContent, DialogSurface, DialogTitle } from '@fluentui/react-components';
import { Warning20Regular } from '@fluentui/react-icons';
import type { InstallerStore } from '../store/InstallerStore';

interface ConfirmCloseDialogProps {
  open: boolean;
  machine: boolean;
  store: InstallerStore;
}

export function ConfirmCloseDialog({ open, machine, store }: ConfirmCloseDialogProps) {
  const t = store.strings.confirmClose;
  return (
    <Dialog modalType="alert" open={open} onOpenChange={(_, data) => (data.open ? undefined : store.cancelCloseConfirm())}>
      <DialogSurface className="confirm-surface">
        <DialogBody>
          <DialogTitle>
            <span className="confirm-title-row">
              <span className="item-icon" data-tone="warning">
                <Warning20Regular />
              </span>
              {t.title}
            </span>
          </DialogTitle>
          <DialogContent className="confirm-content">{machine ? t.machineBody : t.body}</DialogContent>
          <DialogActions>
            <Button appearance="secondary" onClick={() => store.cancelCloseConfirm()}>
              {t.cancel}
            </Button>
            <Button appearance="primary" onClick={() => void store.confirmCloseAndInstall()}>
              {t.confirm}
            </Button>
          </DialogActions>
        </DialogBody>
      </DialogSurface>
    </Dialog>
  );
}
