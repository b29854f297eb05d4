import { Checkmark12Regular, Warning12Filled } from '@fluentui/react-icons';
import type { InstallerStore } from '../store/InstallerStore';
import type { UiState } from '../store/types';
import { stepStates, type StepState } from '../view/steps';

function Marker({ state, number }: { state: StepState; number: number }) {
  if (state === 'error') return <Warning12Filled />;
  if (state === 'done') return <Checkmark12Regular />;
  return <>{number}</>;
}

export function StepSidebar({ state, store }: { state: UiState; store: InstallerStore }) {
  const t = store.strings;
  const version = state.app?.version;
  return (
    <aside className="sidebar">
      <nav aria-labelledby="workflow-title">
        <h2 id="workflow-title" className="sidebar-title">
          {t.workflowTitle}
        </h2>
        <ol className="step-list">
          {stepStates(state).map((item, index) => (
            <li key={item.step} className="step-item" data-state={item.state} aria-current={item.state === 'current' ? 'step' : undefined}>
              <span className="step-marker">
                <Marker state={item.state} number={index + 1} />
              </span>
              <span className="step-label">{t.steps[item.step]}</span>
            </li>
          ))}
        </ol>
      </nav>
      <div className="app-meta">
        <div className="digits">
          {version ? `v${version} · ` : ''}
          {t.mitOpenSource}
        </div>
        <div className="app-meta-links">
          <button type="button" className="meta-text-link" onClick={() => void store.openRepoUrl('website')}>
            {t.websiteLink}
          </button>
          <span aria-hidden="true"> · </span>
          <button type="button" className="meta-text-link" onClick={() => void store.openRepoUrl('repo')}>
            {t.githubRepo}
          </button>
          <span aria-hidden="true"> · </span>
          <button type="button" className="meta-text-link" onClick={() => void store.openRepoUrl('issues')}>
            {t.feedback}
          </button>
        </div>
      </div>
    </aside>
  );
}
