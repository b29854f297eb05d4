import { Spinner } from '@fluentui/react-components';
import { LockClosed20Regular, Warning20Regular } from '@fluentui/react-icons';
import type { StringTable } from '../i18n';
import type { UninstallScreen as UninstallRecord } from '../store/types';
import { ScreenHeading } from '../components/ScreenHeading';

export function UninstallScreen({ screen, t }: { screen: UninstallRecord; t: StringTable }) {
  const u = t.uninstallScreen;
  return (
    <>
      <ScreenHeading icon={<LockClosed20Regular />} title={u.title} description={u.desc} />
      <div className="surface activity-card" role="status">
        {screen.elevation === 'needed' ? <Warning20Regular /> : <Spinner size="tiny" />}
        <span>{screen.elevation === 'needed' ? u.needsAdmin : screen.elevation === 'requesting' ? u.confirmUac : screen.text}</span>
      </div>
    </>
  );
}
