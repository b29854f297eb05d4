import { Badge, Button, MessageBar, MessageBarBody } from '@fluentui/react-components';
import { installerKindLabel } from './installerKind';
import { say } from './pairs';
import type { PageBase } from './pages';
import type { RunPane } from './ToolsPage';
import { localTime } from './toolsFormat';
import { upgradeAdvice, upgradeButtons, upgradeFacts, type UpgradeFacts } from './upgradeRules';

interface UpgradeProps extends PageBase {
  runPane: RunPane;
}

function UpgradeStatus({ facts, locale, current, currentLabel }: { facts: UpgradeFacts; locale: string; current: string; currentLabel: string }) {
  const view = facts.view;
  if (view?.status === 'failed') {
    return (
      <MessageBar intent="warning">
        <MessageBarBody>{say(locale, '暂时无法确认新版。请检查网络后重试。', 'Could not check for updates. Check your connection and retry.')}</MessageBarBody>
      </MessageBar>
    );
  }
  if (facts.checking) return null;
  if (facts.newVersion) return <Badge appearance="tint" color="brand">{say(locale, '有可用更新', 'Update available')}</Badge>;
  if (facts.latest && facts.latest === current) {
    return <Badge appearance="tint" color="success">{currentLabel}</Badge>;
  }
  if (facts.latest) return <span>{`${say(locale, '最新正式版', 'Latest release')} v${facts.latest}`}</span>;
  return <span>{say(locale, '尚未检查', 'Not checked yet')}</span>;
}

export function UpgradePane({ installer, state, busy, runPane }: UpgradeProps) {
  const locale = state.locale;
  const t = installer.strings;
  const facts = upgradeFacts(state);
  const current = facts.view?.current_version || state.app?.version || '';
  const checkedAt = facts.view?.checkedAt;
  const press = (target: string | undefined) =>
    target === undefined
      ? void runPane(() => installer.updateInstaller(facts.newVersion ?? ''))
      : void installer.openRepoUrl(target);
  return (
    <>
      <div className="tool-line">
        <div>
          <strong className="tabular">
            v{current}
            {facts.newVersion ? ` → v${facts.newVersion}` : ''}
          </strong>
          {facts.kind ? <p>{installerKindLabel(locale === 'zh', facts.kind, facts.view?.signature_status, facts.view?.task_source)}</p> : null}
        </div>
        <Button size="small" disabled={busy || facts.checking} onClick={() => void installer.checkSelfUpdate(true)}>
          {facts.checking ? say(locale, '正在检查…', 'Checking…') : say(locale, '检查更新', 'Check for updates')}
        </Button>
      </div>
      <div className="tool-status">
        <UpgradeStatus facts={facts} locale={locale} current={current} currentLabel={t.settings.selfCurrent} />
        {checkedAt ? <p>{`${say(locale, '上次检查', 'Last check')} · ${localTime(locale, checkedAt / 1000)}`}</p> : null}
      </div>
      {facts.newVersion ? <p>{upgradeAdvice(locale, facts)}</p> : null}
      <div className="tool-actions">
        {upgradeButtons(locale, facts).map((button) => (
          <Button
            key={button.id}
            appearance={button.primary ? 'primary' : 'secondary'}
            disabled={busy || (button.id === 'update' && state.screen.step !== 'welcome')}
            onClick={() => press(button.target)}
          >
            {button.label}
          </Button>
        ))}
      </div>
    </>
  );
}
