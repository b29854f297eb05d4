import { Badge } from '@fluentui/react-components';
import { ErrorCircle20Regular } from '@fluentui/react-icons';
import type { StringTable } from '../i18n';
import type { ErrorScreen as ErrorRecord } from '../store/types';
import { ScreenHeading } from '../components/ScreenHeading';

function errorTitle(screen: ErrorRecord, t: StringTable): string {
  if (screen.source === 'welcome') return t.errorScreen.welcomeFailed;
  return t.errorScreen.stepFailed(screen.source === 'uninstall' ? t.uninstallScreen.title : t.steps[screen.source]);
}

export function ErrorScreen({ screen, t }: { screen: ErrorRecord; t: StringTable }) {
  const recovery = screen.recovery;
  return (
    <>
      <ScreenHeading
        icon={<ErrorCircle20Regular />}
        title={errorTitle(screen, t)}
        description={recovery === 'retry' ? t.errorScreen.desc : t.errorScreen[recovery]}
        tone="danger"
      />
      <div className="surface error-card">
        <Badge appearance="tint" color="danger" className="digits">
          {screen.error.code}
        </Badge>
        <h2>{screen.error.message}</h2>
        {screen.error.hint ? <p className="error-hint">{screen.error.hint}</p> : null}
      </div>
    </>
  );
}
