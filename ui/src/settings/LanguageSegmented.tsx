import type { InstallerStore } from '../store/InstallerStore';
import type { LanguagePref, UiState } from '../store/types';
import type { ActionRunner } from './useActionRunner';

interface LanguageProps {
  installer: InstallerStore;
  state: UiState;
  busy: boolean;
  run: ActionRunner['run'];
}

export function LanguageSegmented({ installer, state, busy, run }: LanguageProps) {
  const t = installer.strings;
  const choices: Array<[LanguagePref, string]> = [
    ['auto', t.settings.langAuto],
    ['zh', t.settings.langZh],
    ['en', t.settings.langEn],
  ];
  return (
    <div className="lang-segmented" role="group" aria-label={t.settings.langRowTitle}>
      {choices.map(([language, label]) => {
        const active = state.languagePref === language;
        return (
          <button
            key={language}
            type="button"
            className="lang-seg-btn"
            data-active={active ? 'true' : undefined}
            aria-pressed={active}
            disabled={busy}
            onClick={() => {
              if (!active) void run(() => installer.setLanguage(language));
            }}
          >
            {label}
          </button>
        );
      })}
    </div>
  );
}
