import type { RefObject } from 'react';
import { Button, Field, Input, Switch } from '@fluentui/react-components';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import type { ActionRunner } from './useActionRunner';

interface DirectoryProps {
  installer: InstallerStore;
  state: UiState;
  busy: boolean;
  input: string;
  setInput: (text: string) => void;
  inputRef: RefObject<HTMLInputElement | null>;
  onSave: (path?: string) => Promise<void>;
  run: ActionRunner['run'];
}

export function DirectoryPage({ installer, state, busy, input, setInput, inputRef, onSave, run }: DirectoryProps) {
  const t = installer.strings;
  return (
    <>
      <p>{t.settings.dirPageDesc}</p>
      <form
        id="directory-form"
        onSubmit={(event) => {
          event.preventDefault();
          // The typed text goes as it is: the native side owns the folder rules.
          if (!busy && input.trim() !== '') void onSave(input);
        }}
      >
        <Field label={t.settings.saveLocationLabel}>
          <Input ref={inputRef} value={input} placeholder="D:\Downloads" disabled={busy} onChange={(_event, data) => setInput(data.value)} />
        </Field>
      </form>
      {installer.demo ? null : (
        <div className="dir-action-row">
          <Button appearance="secondary" disabled={busy} onClick={() => void onSave()}>
            {t.settings.browseBtn}
          </Button>
          <Button appearance="subtle" disabled={busy} onClick={() => void installer.openDirectory()}>
            {t.settings.openFolderBtn}
          </Button>
        </div>
      )}
      <div className="surface keep-msix-card">
        <div>
          <strong>{t.settings.keepMsixTitle}</strong>
          <p>{t.settings.keepMsixDesc}</p>
        </div>
        <Switch
          aria-label={t.settings.keepMsixTitle}
          checked={state.keepMsix}
          disabled={busy}
          onChange={(_event, data) => void run(() => installer.toggleKeepMsix(data.checked))}
        />
      </div>
    </>
  );
}
