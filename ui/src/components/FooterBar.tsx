import { Button } from '@fluentui/react-components';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import { footerModel, type FooterAction, type OpenDialog } from '../view/footerActions';
import { AutoCloseCountdown } from './AutoCloseCountdown';

function ActionButton({ action }: { action: FooterAction }) {
  return (
    <Button
      appearance={action.appearance}
      size={action.small ? 'small' : 'medium'}
      className={action.key === 'primary' ? 'primary-cta' : undefined}
      title={action.title}
      disabled={action.disabled || !action.run}
      onClick={() => void action.run?.()}
    >
      {action.label}
    </Button>
  );
}

export function FooterBar({ state, store, open }: { state: UiState; store: InstallerStore; open: OpenDialog }) {
  const model = footerModel(store, state, open);
  const status = model.status;
  return (
    <footer className="footer">
      <div className="footer-inner">
        <div className="footer-status" aria-live="polite" data-empty={status.kind === 'empty' ? '' : undefined}>
          {status.kind === 'text' ? status.text : null}
          {status.kind === 'button' ? <ActionButton action={status.action} /> : null}
          {status.kind === 'autoClose' ? <AutoCloseCountdown store={store} /> : null}
        </div>
        <div className="footer-actions">
          {model.actions.map((action) => (
            <ActionButton key={action.key} action={action} />
          ))}
        </div>
      </div>
    </footer>
  );
}
