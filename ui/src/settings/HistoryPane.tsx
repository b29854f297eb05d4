import { say } from './pairs';
import type { PageBase } from './pages';
import { historyLabel, localTime, type Overview } from './toolsFormat';

interface HistoryProps extends PageBase {
  overview: Overview;
}

export function HistoryPane({ state, overview }: HistoryProps) {
  const locale = state.locale;
  const times: Array<[string, number | null | undefined]> = [
    [say(locale, '上次检查', 'Last check'), overview.last_check],
    [say(locale, '上次个人安装', 'Last user installation'), overview.last_install],
    [say(locale, '上次整机预置', 'Last machine provisioning'), overview.last_provision],
  ];
  const history = overview.history ?? [];
  return (
    <>
      {times.map(([label, seconds]) => (
        <div key={label} className="tool-line">
          <strong>{label}</strong>
          <span className="tabular">{localTime(locale, seconds)}</span>
        </div>
      ))}
      {history.length === 0 ? (
        <p>{say(locale, '暂无记录', 'No activity yet')}</p>
      ) : (
        history.map((entry, index) => (
          <div key={index} className="tool-line">
            <div>
              <strong>
                {historyLabel(locale, entry.source)} · {historyLabel(locale, entry.status)}
              </strong>
              <p className="selectable">
                {localTime(locale, entry.time)}
                {entry.code ? ` ${entry.code}` : ''}
              </p>
            </div>
            {entry.version ? <span className="tabular">v{entry.version}</span> : null}
          </div>
        ))
      )}
    </>
  );
}
