import { processArch, programVersion, windowsText } from './constants';
import type { DemoContext } from './context';
import { effectiveLang, inScenario } from './state';

// The facts a browser cannot know are left out; the interface reads them as false or unset.
export function appInfo({ state }: DemoContext) {
  return {
    os: windowsText,
    registered_version: state.installed,
    version: programVersion,
    arch: processArch,
    admin: inScenario(state, 'cross-account', 'admin'),
    cross_account_admin: inScenario(state, 'cross-account'),
    auto_update_running: false,
    check_self_update: state.selfUpdateCheck,
    keep_msix: state.keepMsix,
    language: state.languagePref,
    effective_lang: effectiveLang(state),
    local_msix: state.localMsix,
    pending: state.pending,
  };
}
