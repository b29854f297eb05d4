import type { ReactNode } from 'react';
import { Badge, Button, Switch } from '@fluentui/react-components';
import { AlertRegular, ArrowClockwiseRegular, DeleteRegular, FolderOpenRegular, LocalLanguageRegular } from '@fluentui/react-icons';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import { isAutoMode, taskMissing } from './autoUpdateRules';
import { LanguageSegmented } from './LanguageSegmented';
import type { SettingsPage } from './pages';
import { selfUpdateFacts } from './selfUpdateRow';
import type { ActionRunner } from './useActionRunner';

interface HomeProps {
  installer: InstallerStore;
  state: UiState;
  busy: boolean;
  reading: boolean;
  run: ActionRunner['run'];
  go: (page: SettingsPage) => void;
}

interface RowProps {
  icon: ReactNode;
  tone?: 'brand' | 'danger';
  title: ReactNode;
  text: string;
  tooltip?: string;
  children: ReactNode;
}

function SettingRow({ icon, tone = 'brand', title, text, tooltip, children }: RowProps) {
  return (
    <div className="setting-row">
      <span className="item-icon" data-tone={tone} aria-hidden="true">
        {icon}
      </span>
      <div className="setting-copy">
        <strong>{title}</strong>
        <p title={tooltip}>{text}</p>
      </div>
      <div className="setting-inline-actions">{children}</div>
    </div>
  );
}

function autoUpdateText(state: UiState, reading: boolean, t: InstallerStore['strings']): string {
  if (reading) return t.settings.reading;
  const stored = state.autoUpdate;
  const name = stored && isAutoMode(stored.mode) ? t.settings.modes[stored.mode].name : t.settings.configureTask;
  return taskMissing(stored) ? name + t.settings.taskMissing : name;
}

export function SettingsHome({ installer, state, busy, reading, run, go }: HomeProps) {
  const t = installer.strings;
  const self = selfUpdateFacts(state);
  const step = state.screen.step;
  const directoryText = (state.directory ?? t.download.noDir) + (state.keepMsix ? t.settings.keepSuffix : '');
  const tools: SettingsPage[] = ['diagnose', 'cache', 'history'];
  return (
    <>
      <div className="tool-nav">
        {tools.map((page) => (
          <Button key={page} size="small" disabled={busy} onClick={() => go(page)}>
            {t.settings.titles[page]}
          </Button>
        ))}
      </div>
      <div className="settings-list">
        <SettingRow icon={<FolderOpenRegular />} title={t.settings.dirRowTitle} text={directoryText} tooltip={state.directory ?? undefined}>
          <Button size="small" onClick={() => go('directory')}>
            {t.settings.changeDirBtn}
          </Button>
        </SettingRow>
        <SettingRow icon={<ArrowClockwiseRegular />} title={t.settings.autoRowTitle} text={autoUpdateText(state, reading, t)}>
          <Button size="small" disabled={reading || state.app?.cross_account_admin === true} onClick={() => go('autoUpdate')}>
            {t.settings.changeModeBtn}
          </Button>
        </SettingRow>
        <SettingRow
          icon={<AlertRegular />}
          title={
            <span className="setting-title-inline">
              {t.settings.selfRowTitle}
              {self.failed ? <Badge size="small" appearance="tint" color="warning">{t.settings.checkFailed}</Badge> : null}
              {self.current ? <Badge size="small" appearance="tint" color="success">{t.settings.selfCurrent}</Badge> : null}
              {self.known ? (
                <Badge size="small" appearance="tint" color="brand" className="tabular">
                  {t.settings.availableSuffix(self.latest ?? '')}
                </Badge>
              ) : null}
            </span>
          }
          text={self.enabled ? t.settings.selfOnDesc(state.app?.version) : t.settings.selfOffDesc}
        >
          <Button size="small" disabled={busy} onClick={() => go('upgrade')}>
            {self.known ? t.settings.getUpdateBtn : t.settings.checkHelper}
          </Button>
          <Switch
            aria-label={t.settings.selfRowTitle}
            checked={self.enabled}
            disabled={busy}
            onChange={(_event, data) => void run(() => installer.toggleSelfUpdateCheck(data.checked))}
          />
        </SettingRow>
        <SettingRow icon={<LocalLanguageRegular />} title={t.settings.langRowTitle} text={t.settings.langRowDesc}>
          <LanguageSegmented installer={installer} state={state} busy={busy} run={run} />
        </SettingRow>
        <SettingRow icon={<DeleteRegular />} tone="danger" title={t.settings.uninstallRowTitle} text={t.settings.uninstallRowDesc}>
          <Button size="small" disabled={step !== 'welcome' && step !== 'error'} onClick={() => go('uninstall')}>
            {t.settings.uninstallEntryBtn}
          </Button>
        </SettingRow>
      </div>
    </>
  );
}
