import { Badge, Button, Select } from '@fluentui/react-components';
import type { CacheEntry } from '../backend';
import { say } from './pairs';
import { isWelcome, type PageBase } from './pages';
import { cachedPackagePath, cacheUsage, machineArch, megabytes, speedLimitLabel, speedLimits, type Overview } from './toolsFormat';
import type { CleanupConfirm, RunPane } from './ToolsPage';

interface CacheProps extends PageBase {
  overview: Overview;
  confirm: CleanupConfirm | null;
  setConfirm: (confirm: CleanupConfirm | null) => void;
  runPane: RunPane;
  onClose: () => void;
}

function entryFacts(entry: CacheEntry, locale: string): string[] {
  const lines: string[] = [];
  if (entry.bytes > 0) {
    const version = entry.version ? `v${entry.version}` : say(locale, '清单异常', 'Invalid manifest');
    const stale = entry.stale ? ` · ${say(locale, '有新版本', 'Outdated')}` : '';
    lines.push(`${version} · ${megabytes(entry.bytes)}${stale}`);
  }
  if (entry.partial > 0) {
    lines.push(`${say(locale, '已下载 ', 'Downloaded ')}${megabytes(entry.saved)} · ${say(locale, '预留 ', 'Reserved ')}${megabytes(entry.partial)}`);
  }
  return lines;
}

function PackageSection({ entry, props }: { entry: CacheEntry; props: CacheProps }) {
  const { installer, state, busy, overview, confirm, setConfirm, runPane, onClose } = props;
  const locale = state.locale;
  const t = installer.strings;
  const native = entry.arch === machineArch(state.app?.arch);
  const arch = entry.arch === 'arm64' ? 'arm64' : 'x64';
  const welcomeIdle = isWelcome(state) && !busy;
  const tools = (action: string) => runPane(() => installer.tools({ action, arch: entry.arch }));
  const fetchLabel = entry.partial > 0 ? say(locale, '继续下载', 'Resume') : entry.bytes > 0 ? say(locale, '检查并下载', 'Refresh') : say(locale, '仅下载', 'Download only');
  const awaiting = confirm?.arch === entry.arch ? confirm : null;
  return (
    <section className="tool-package">
      <div className="setting-title-inline">
        <strong>{entry.file}</strong>
        {native ? <Badge appearance="tint" color="brand">{say(locale, '本机', 'Native')}</Badge> : null}
      </div>
      {entryFacts(entry, locale).map((line) => (
        <p key={line}>{line}</p>
      ))}
      <div className="tool-actions">
        <Button size="small" disabled={!welcomeIdle} onClick={() => { onClose(); void installer.begin('download', arch, true); }}>
          {fetchLabel}
        </Button>
        {entry.bytes > 0 && native ? (
          <Button
            size="small"
            disabled={!welcomeIdle}
            onClick={() => {
              onClose();
              void installer.selectAndVerifyLocalPackage(cachedPackagePath(overview.directory, entry.file));
            }}
          >
            {say(locale, '校验并安装', 'Verify & install')}
          </Button>
        ) : null}
        {entry.bytes > 0 ? (
          <>
            <Button size="small" disabled={busy} onClick={() => void tools('verify')}>
              {say(locale, '重新验签', 'Verify')}
            </Button>
            <Button size="small" disabled={busy} onClick={() => void tools('export')}>
              {say(locale, '导出离线套件', 'Export offline')}
            </Button>
            <Button
              size="small"
              appearance="subtle"
              disabled={!welcomeIdle || state.localPackage !== null}
              onClick={() => setConfirm({ action: 'clean-file', arch: entry.arch })}
            >
              {say(locale, '删除缓存包', 'Delete package')}
            </Button>
          </>
        ) : null}
        {entry.partial > 0 ? (
          <Button size="small" disabled={!welcomeIdle} onClick={() => setConfirm({ action: 'clean-part', arch: entry.arch })}>
            {say(locale, '清理分片', 'Clear partial')}
          </Button>
        ) : null}
      </div>
      {awaiting ? (
        <div className="tool-actions tool-confirm" role="alert">
          <span>
            {awaiting.action === 'clean-part'
              ? say(locale, '放弃此架构的下载进度？', 'Discard download progress?')
              : say(locale, '永久删除上述安装包和版本记录？', 'Delete this file and its ETag?')}
          </span>
          <Button size="small" onClick={() => setConfirm(null)}>
            {t.footer.cancel}
          </Button>
          <Button size="small" appearance="primary" disabled={busy} onClick={() => void tools(awaiting.action)}>
            {say(locale, '确认删除', 'Confirm deletion')}
          </Button>
        </div>
      ) : null}
    </section>
  );
}

export function CachePane(props: CacheProps) {
  const { installer, state, busy, overview, runPane, onClose } = props;
  const locale = state.locale;
  const t = installer.strings;
  const suggestion = isWelcome(state) ? overview.suggestion : null;
  return (
    <>
      <div className="tool-line">
        <div>
          <strong>
            {say(locale, '缓存占用', 'Cache usage')} · {megabytes(cacheUsage(overview.entries))}
          </strong>
          <p className="selectable">{overview.directory}</p>
        </div>
        <Button size="small" onClick={() => void installer.openDirectory()}>
          {t.footer.openFolder}
        </Button>
      </div>
      <div className="tool-line">
        <strong>{say(locale, '下载限速（所有连接合计）', 'Download limit across all connections')}</strong>
        <Select
          size="small"
          value={String(overview.limit)}
          disabled={busy}
          onChange={(_event, data) => void runPane(() => installer.tools({ action: 'limit', value: Number(data.value) }))}
        >
          {speedLimits.map((limit) => (
            <option key={limit} value={String(limit)}>
              {speedLimitLabel(locale, limit)}
            </option>
          ))}
        </Select>
      </div>
      {overview.entries.map((entry) => (
        <PackageSection key={entry.arch} entry={entry} props={props} />
      ))}
      <p>
        {say(
          locale,
          '离线套件包含已验签的 MSIX、联网获取的授权文件及 SHA-256 清单。跨架构包仅供下载和导出。',
          'Export includes a verified MSIX, a license fetched online and checksums. Only native packages can be installed.',
        )}
      </p>
      {suggestion ? (
        <div className="tool-line">
          <div>
            <strong>{say(locale, '可用备用目录', 'Suggested folder')}</strong>
            <p>{suggestion}</p>
          </div>
          <Button
            size="small"
            disabled={busy}
            onClick={() =>
              void runPane(async () => {
                await installer.changeDirectory(suggestion);
                onClose();
              })
            }
          >
            {say(locale, '使用此目录', 'Use folder')}
          </Button>
        </div>
      ) : null}
    </>
  );
}
