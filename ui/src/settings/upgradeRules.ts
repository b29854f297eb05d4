import type { UiState } from '../store/types';
import { say } from './pairs';

// The installer's update situation as the upgrade page reads it from the state.
export function upgradeFacts(state: UiState) {
  const view = state.selfUpdate;
  const kind = view?.build_kind;
  const effective = kind === 'scheduled' ? (view?.task_source ?? undefined) : kind;
  return {
    view,
    kind,
    admin: state.app?.admin === true || state.app?.cross_account_admin === true,
    effective,
    downloadable: effective === 'setup' || effective === 'portable',
    newVersion: view?.has_update === true ? (view.latest_version ?? null) : null,
    latest: view?.latest_version ?? null,
    checking: view?.status === 'checking',
  };
}

export type UpgradeFacts = ReturnType<typeof upgradeFacts>;

export function upgradeAdvice(locale: string, facts: UpgradeFacts): string {
  if (facts.admin) {
    return say(locale, '请退出管理员模式，用普通权限重新打开助手，或在发布页查看手动升级步骤。', 'Reopen the helper without elevation, or see Releases for manual upgrade instructions.');
  }
  switch (facts.kind) {
    case 'scheduled':
      return say(locale, '这是计划任务副本。请更新原助手并打开一次，任务副本将随之刷新。不要手动替换任务文件。', 'Update and reopen the original helper to refresh this scheduled copy. Leave the task file in place.');
    case 'signed':
      return say(locale, '升级前将核对摘要、版本和签名证书。新版启动失败时，助手会尝试从已验证的备份恢复。', 'The helper checks the checksum, version and signing certificate. If startup fails, it tries to restore the verified backup.');
    case 'setup':
      return say(locale, '核对同版校验清单后，退出助手并运行新版安装向导。无需卸载 Quillon。', 'Compare the file with the matching checksums, close this helper and run the new setup wizard. Keep Quillon installed.');
    case 'portable':
      return say(locale, '未确认便携版的有效签名。请在发布页核对同版 SHA-256，退出旧助手后手动替换 EXE。', 'A valid portable signature could not be confirmed. Compare the SHA-256 with the matching release, close this helper, then replace the EXE.');
    default:
      return say(locale, '无法确认安装方式，请从发布页选择合适的文件。', 'Check Releases to choose the correct file for your installation.');
  }
}

export interface UpgradeButton {
  id: 'releases' | 'checksums' | 'download' | 'update';
  label: string;
  primary: boolean;
  // A link target of `open_repo_url`, or none for the update itself.
  target?: string;
}

export function upgradeButtons(locale: string, facts: UpgradeFacts): UpgradeButton[] {
  const ownWay = facts.newVersion !== null && !facts.admin;
  const buttons: UpgradeButton[] = [
    {
      id: 'releases',
      label: facts.admin ? say(locale, '查看升级方式', 'View upgrade instructions') : say(locale, '发布页', 'Releases'),
      primary: !(ownWay && (facts.downloadable || facts.kind === 'signed')),
      target: facts.latest ? `download:release:${facts.latest}` : 'releases',
    },
  ];
  if (facts.latest) {
    buttons.push({ id: 'checksums', label: say(locale, '校验清单', 'Checksums'), primary: false, target: `download:checksums:${facts.latest}` });
  }
  if (ownWay && facts.downloadable) {
    buttons.push({
      id: 'download',
      label: facts.effective === 'setup' ? say(locale, '下载新版安装程序', 'Download setup wizard') : say(locale, '下载新版便携版', 'Download portable EXE'),
      primary: true,
      target: `download:${facts.effective}:${facts.newVersion}`,
    });
  }
  if (ownWay && facts.kind === 'signed') buttons.push({ id: 'update', label: say(locale, '验证并升级', 'Verify and update'), primary: true });
  return buttons;
}
