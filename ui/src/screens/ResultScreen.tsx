import { Badge, MessageBar, MessageBarBody } from '@fluentui/react-components';
import { CheckmarkCircle20Regular, Warning20Regular } from '@fluentui/react-icons';
import type { StringTable } from '../i18n';
import { ScreenHeading } from '../components/ScreenHeading';
import tileUrl from '../assets/app-icon.png?inline';

export interface ResultScreenProps {
  uninstalled: boolean;
  version: string;
  warnings: string[];
  removeData: boolean;
  provisionedOnly: boolean;
  crossAccount: boolean;
  alreadyCurrent: boolean;
  launchIssue: boolean;
  t: StringTable;
}

function resultTitle(p: ResultScreenProps): string {
  const r = p.t.result;
  if (p.uninstalled) return p.warnings.length > 0 ? r.uninstallPartial : r.uninstallDone;
  if (p.alreadyCurrent && !p.launchIssue) return r.current;
  if (p.provisionedOnly) return r.provisioned;
  if (p.launchIssue) return r.launchIssue;
  if (p.warnings.length > 0) return r.installWarning;
  return r.installDone;
}

function resultDescription(p: ResultScreenProps): string {
  const r = p.t.result;
  if (p.uninstalled) return p.removeData && p.warnings.length === 0 ? r.removedWithData : r.removedOnly;
  if (p.provisionedOnly) return p.crossAccount ? r.crossAccountDesc : r.machineDesc;
  if (p.launchIssue) return r.launchIssueDesc;
  return r.readyDesc;
}

export function ResultScreen(p: ResultScreenProps) {
  const r = p.t.result;
  const cautious = p.launchIssue || p.warnings.length > 0;
  return (
    <>
      <ScreenHeading
        icon={cautious ? <Warning20Regular /> : <CheckmarkCircle20Regular />}
        title={resultTitle(p)}
        description={resultDescription(p)}
        tone={cautious || p.provisionedOnly ? 'brand' : 'success'}
      />
      {p.uninstalled ? null : (
        <div className="surface complete-package">
          <span className="package-frame">
            <img src={tileUrl} width={52} height={52} alt="" />
          </span>
          <div>
            <strong>Quillon</strong>
            <p className="digits">{p.version ? r.versionLabel(p.version) : r.desktopEdition}</p>
          </div>
          {p.provisionedOnly ? (
            <Badge appearance="tint" color="informative">
              {r.signIn}
            </Badge>
          ) : (
            <Badge appearance="tint" color="success">
              {r.personal}
            </Badge>
          )}
        </div>
      )}
      {p.warnings.map((warning, index) => (
        <MessageBar key={index} intent="warning">
          <MessageBarBody>{warning}</MessageBarBody>
        </MessageBar>
      ))}
    </>
  );
}
