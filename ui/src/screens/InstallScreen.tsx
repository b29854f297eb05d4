import { Badge, MessageBar, MessageBarBody, ProgressBar } from '@fluentui/react-components';
import { Checkmark12Regular, DesktopArrowDown20Regular, People20Regular, Person20Regular } from '@fluentui/react-icons';
import type { StringTable } from '../i18n';
import type { InstallScreen as InstallRecord } from '../store/types';
import { ScreenHeading } from '../components/ScreenHeading';

function ScopeChoice({ screen, t }: { screen: InstallRecord; t: StringTable }) {
  const i = t.install;
  const scope = screen.elevation === 'scope';
  return (
    <>
      <ScreenHeading
        icon={<DesktopArrowDown20Regular />}
        title={scope ? i.scopeHeading : i.machineHeading}
        description={scope ? i.scopeDetails : i.machineDetails}
      />
      <ul className="surface check-list scope-options">
        {scope ? (
          <li className="check-row">
            <span className="item-icon" data-tone="brand">
              <Person20Regular />
            </span>
            <div className="check-copy">
              <strong>{i.personalHeading}</strong>
              <p>{i.personalDetails}</p>
            </div>
            <Badge appearance="tint" color="brand">
              {i.recommended}
            </Badge>
          </li>
        ) : null}
        <li className="check-row">
          <span className="item-icon" data-tone="warning">
            <People20Regular />
          </span>
          <div className="check-copy">
            <strong>{i.stages[1]}</strong>
            <p>{i.provisionDetails}</p>
          </div>
        </li>
      </ul>
    </>
  );
}

function progressHeading(screen: InstallRecord, t: StringTable): string {
  if (screen.elevation === 'repair') return t.install.repairHeading;
  if (screen.elevation) return t.install.waitingAdminHeading;
  if (screen.confirmClose) return t.install.waitingCloseHeading;
  return screen.progress.text;
}

function elevationNote(screen: InstallRecord, t: StringTable): string {
  if (screen.elevation === 'repair') return screen.progress.text;
  if (screen.elevation === 'requesting') return t.install.confirmUacPrompt;
  return t.install.deviceNeedsAdmin;
}

function stageState(screen: InstallRecord, n: number): 'skipped' | 'done' | 'active' | 'pending' {
  const stage = screen.progress.stage;
  if ((n === 1 && screen.skippedUser) || (n === 2 && screen.skippedProvision)) return 'skipped';
  if (n < stage || stage === 3) return 'done';
  if (n === stage) return 'active';
  return 'pending';
}

export function InstallScreen({ screen, t }: { screen: InstallRecord; t: StringTable }) {
  if (screen.elevation === 'scope' || screen.elevation === 'machine') return <ScopeChoice screen={screen} t={t} />;
  const waiting = screen.elevation !== null || screen.confirmClose;
  const stage = screen.progress.stage;
  return (
    <>
      <ScreenHeading icon={<DesktopArrowDown20Regular />} title={t.install.title} description={t.install.desc} />
      {screen.elevation ? (
        <MessageBar intent="warning" layout="multiline">
          <MessageBarBody>{elevationNote(screen, t)}</MessageBarBody>
        </MessageBar>
      ) : null}
      <div className="surface install-card">
        <div className="progress-heading" role="status">
          <strong>{progressHeading(screen, t)}</strong>
        </div>
        <ProgressBar
          shape="rounded"
          thickness="large"
          aria-label={t.install.progressAria}
          value={waiting ? 0 : stage > 0 ? stage / 3 : undefined}
        />
        <ol className="install-stages">
          {t.install.stages.map((label, index) => {
            const n = index + 1;
            const state = stageState(screen, n);
            return (
              <li key={label} data-state={state}>
                <span className="stage-dot">{state === 'done' ? <Checkmark12Regular /> : n}</span>
                <span>{label}</span>
                {state === 'skipped' ? <small className="stage-skipped">{t.install.skipped}</small> : null}
              </li>
            );
          })}
        </ol>
      </div>
    </>
  );
}
