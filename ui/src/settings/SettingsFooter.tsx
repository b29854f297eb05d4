import { Fragment } from 'react';
import { Button, Spinner } from '@fluentui/react-components';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';

interface FooterProps {
  installer: InstallerStore;
  state: UiState;
  busy: boolean;
  onDone: () => void;
}

// The links are not actions of the dialog: they set no busy flag, and a failure becomes the
// store's notice in the window.
export function SettingsFooter({ installer, state, busy, onDone }: FooterProps) {
  const t = installer.strings;
  const links: Array<[string, string]> = [
    [t.websiteLink, 'website'],
    [t.githubRepo, 'repo'],
    [t.feedback, 'issues'],
  ];
  const version = state.app?.version;
  return (
    <div className="settings-custom-footer">
      <div className="settings-footer-links">
        {version ? (
          <>
            <span className="tabular">v{version}</span>
            <span aria-hidden="true">·</span>
          </>
        ) : null}
        {links.map(([label, target], index) => (
          <Fragment key={target}>
            {index > 0 ? <span aria-hidden="true">·</span> : null}
            <button type="button" className="meta-text-link" onClick={() => void installer.openRepoUrl(target)}>
              {label}
            </button>
          </Fragment>
        ))}
      </div>
      <div className="settings-custom-footer-right">
        {busy ? <Spinner size="extra-tiny" aria-label={t.settings.savingAria} /> : null}
        <Button appearance="primary" onClick={onDone}>
          {t.settings.done}
        </Button>
      </div>
    </div>
  );
}
