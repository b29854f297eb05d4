// The page address steers the demonstration: one scenario and a few switches, read once.

export const scenarios = [
  'first', 'current', 'offline', 'slow', 'component', 'corrupt', 'same-version', 'retry', 'fallback',
  'restart', 'stall', 'pause-at-end', 'changed', 'provisioned', 'warning', 'concurrent', 'cross-account',
  'admin', 'uninstall-uac', 'diagnosis-error', 'diagnosis-fail', 'diagnosis-ok', 'helper-offline', 'signed',
  'scheduled', 'setup', 'launch-failed',
] as const;

export type Scenario = (typeof scenarios)[number];
export type LanguagePref = 'auto' | 'zh' | 'en';

export interface DemoParams {
  lang: LanguagePref;
  scenario: Scenario | null;
  running: boolean;
  pending: boolean;
  selfUpdate: boolean;
}

function isScenario(value: string | null): value is Scenario {
  return (scenarios as readonly string[]).includes(value ?? '');
}

export function readDemoParams(search: string): DemoParams {
  const query = new URLSearchParams(search);
  const lang = query.get('lang');
  const scenario = query.get('scenario');
  return {
    lang: lang === 'en' || lang === 'zh' ? lang : 'auto',
    scenario: isScenario(scenario) ? scenario : null,
    running: query.get('running') === '1',
    pending: query.has('pending'),
    selfUpdate: query.get('self_update') !== '0',
  };
}
