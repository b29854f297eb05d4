import { useState } from 'react';
import { Button, MessageBar, MessageBarBody } from '@fluentui/react-components';
import { CheckmarkCircleRegular, ErrorCircleRegular, WarningRegular } from '@fluentui/react-icons';
import { normalizeError, type EnvCheck } from '../backend';
import { errorText } from './pairs';
import type { PageBase } from './pages';

const statusIcons = {
  ok: <CheckmarkCircleRegular />,
  warn: <WarningRegular />,
  fail: <ErrorCircleRegular />,
};

interface CheckItemProps extends PageBase {
  check: EnvCheck;
  suggestion: string | null;
  onClose: () => void;
}

// The disk item may offer a folder on another drive; taking it closes the dialog, a refusal
// stays inside the item.
export function CheckItem({ installer, check, busy, setBusy, suggestion, onClose }: CheckItemProps) {
  const t = installer.strings;
  const [folderError, setFolderError] = useState('');
  const useFolder = async (folder: string) => {
    setFolderError('');
    setBusy(true);
    try {
      if (await installer.changeDirectory(folder)) onClose();
    } catch (failure) {
      setFolderError(errorText(normalizeError(failure)));
    } finally {
      setBusy(false);
    }
  };
  const offer = check.id === 'disk' ? suggestion : null;
  return (
    <li className="diagnostics-item" data-status={check.status}>
      <span className="diagnostics-icon" role="img" aria-label={t.checkStatus[check.status]}>
        {statusIcons[check.status]}
      </span>
      <strong>{check.title}</strong>
      <span className="diagnostics-detail">{check.detail}</span>
      {offer ? (
        <div className="diagnostics-folder">
          <span>
            {t.diagnostics.folder} · {offer}
          </span>
          <Button size="small" disabled={busy} onClick={() => void useFolder(offer)}>
            {t.diagnostics.useFolder}
          </Button>
          {folderError ? (
            <MessageBar intent="error">
              <MessageBarBody>{folderError}</MessageBarBody>
            </MessageBar>
          ) : null}
        </div>
      ) : null}
    </li>
  );
}
