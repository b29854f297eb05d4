import type { UiBackend } from './backend';

// A stand-in for the native side when the page runs in an ordinary browser: it answers the
// commands this page uses from memory and never reaches anything outside the page.
const demoInfo = {
  os: 'Windows 11 23H2 (Build 22631)',
  resume_first_install: false,
  resume_update: null,
  registered_version: null,
  version: '1.9.1',
  arch: 'x86_64',
  admin: false,
  cross_account_admin: false,
  auto_update_running: false,
  check_self_update: true,
  skip_check: false,
  update_rolled_back: false,
  keep_msix: false,
  language: 'auto',
  effective_lang: navigator.language?.toLowerCase().startsWith('en') ? 'en' : 'zh',
  local_msix: null,
  pending: null,
};

export function createDemoBackend(): UiBackend {
  return {
    demo: true,
    invoke: async <T,>(command: string) => {
      if (command === 'app_info') return demoInfo as T;
      return null as T;
    },
    listen: async () => () => undefined,
    onFileDrop: async () => () => undefined,
  };
}
