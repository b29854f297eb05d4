import { Button } from '@fluentui/react-components';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import type { OpenDialog } from '../view/footerActions';

// Where something went wrong, the way to the diagnosis and to a summary worth sharing.
export function SupportActions({ state, store, open }: { state: UiState; store: InstallerStore; open: OpenDialog }) {
  const screen = state.screen;
  const shown =
    screen.step === 'error' || (screen.step === 'environment' && (screen.error !== undefined || !!screen.checks?.some((check) => check.status === 'fail')));
  if (!shown) return null;
  const t = store.strings;
  return (
    <div className="support-actions">
      {state.ready ? (
        <Button size="small" onClick={() => open('diagnose')}>
          {t.settings.titles.diagnose}
        </Button>
      ) : null}
      <Button size="small" onClick={() => open('log')}>
        {t.feedbackPreview.title}
      </Button>
    </div>
  );
}
