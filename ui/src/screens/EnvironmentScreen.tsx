import { Button, MessageBar, MessageBarBody, Skeleton, SkeletonItem } from '@fluentui/react-components';
import { ClipboardTaskListLtr20Regular } from '@fluentui/react-icons';
import type { Locale, StringTable } from '../i18n';
import type { InstallerStore } from '../store/InstallerStore';
import type { EnvironmentScreen as EnvironmentRecord } from '../store/types';
import { ScreenHeading } from '../components/ScreenHeading';
import { CheckList } from './CheckList';

const guidedChecks = ['os', 'arch', 'disk', 'appx', 'net', 'admin'];
const downloadChecks = ['os', 'arch', 'disk', 'net'];

function SkeletonList({ ids, t }: { ids: string[]; t: StringTable }) {
  return (
    <Skeleton className="surface check-list" aria-label={t.env.skeletonAria}>
      {ids.map((id) => (
        <div key={id} className="check-row">
          <SkeletonItem shape="square" size={36} />
          <div className="check-copy skeleton-copy">
            <SkeletonItem size={16} />
            <SkeletonItem size={12} />
          </div>
          <SkeletonItem className="skeleton-badge" size={20} />
        </div>
      ))}
    </Skeleton>
  );
}

interface EnvironmentScreenProps {
  screen: EnvironmentRecord;
  t: StringTable;
  locale: Locale;
  downloadOnly: boolean;
  store: InstallerStore;
}

export function EnvironmentScreen({ screen, t, locale, downloadOnly, store }: EnvironmentScreenProps) {
  const suggestion = screen.suggestion;
  const switchLabel = locale === 'en' ? 'Switch download folder and recheck' : '切换下载目录并复查';
  // A refused folder is told as a notice; the screen stays as it is.
  const switchFolder = (folder: string) => store.changeDirectory(folder).catch((error: unknown) => store.reportError(error));
  return (
    <>
      <ScreenHeading icon={<ClipboardTaskListLtr20Regular />} title={t.env.title} description={downloadOnly ? t.env.downloadDesc : t.env.desc} />
      {screen.error ? (
        <MessageBar intent="error">
          <MessageBarBody>{`${screen.error.message} ${screen.error.hint}`.trim()}</MessageBarBody>
        </MessageBar>
      ) : screen.checks ? (
        <CheckList items={screen.checks} t={t} />
      ) : (
        <SkeletonList ids={downloadOnly ? downloadChecks : guidedChecks} t={t} />
      )}
      {suggestion ? (
        <div>
          <Button appearance="secondary" size="small" onClick={() => void switchFolder(suggestion)}>
            {`${switchLabel} · ${suggestion}`}
          </Button>
        </div>
      ) : null}
    </>
  );
}
