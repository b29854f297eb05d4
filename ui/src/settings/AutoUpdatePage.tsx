import { Radio, RadioGroup } from '@fluentui/react-components';
import type { InstallerStore } from '../store/InstallerStore';
import { autoModes, intervalDays, intervalGroupLabel, intervalLabel, isAutoMode, type AutoMode } from './autoUpdateRules';

interface AutoUpdateProps {
  installer: InstallerStore;
  busy: boolean;
  mode: AutoMode;
  setMode: (mode: AutoMode) => void;
  days: number;
  setDays: (days: number) => void;
}

// Choosing only changes the choice; the footer's Save sends it.
export function AutoUpdatePage({ installer, busy, mode, setMode, days, setDays }: AutoUpdateProps) {
  const t = installer.strings;
  const locale = installer.getSnapshot().locale;
  return (
    <>
      <p>{t.settings.autoPageDesc}</p>
      <RadioGroup
        aria-label={t.settings.autoGroupAria}
        value={mode}
        disabled={busy}
        onChange={(_event, data) => {
          if (isAutoMode(data.value)) setMode(data.value);
        }}
      >
        {autoModes.map((choice) => (
          <Radio
            key={choice}
            value={choice}
            label={
              <span className="mode-label">
                <strong>{t.settings.modes[choice].name}</strong>
                <span className="mode-desc">{t.settings.modes[choice].desc}</span>
              </span>
            }
          />
        ))}
      </RadioGroup>
      {mode !== 'off' ? (
        <RadioGroup
          layout="horizontal"
          aria-label={intervalGroupLabel(locale)}
          value={String(days)}
          disabled={busy}
          onChange={(_event, data) => setDays(Number(data.value))}
        >
          {intervalDays.map((choice) => (
            <Radio key={choice} value={String(choice)} label={intervalLabel(locale, choice)} />
          ))}
        </RadioGroup>
      ) : null}
    </>
  );
}
