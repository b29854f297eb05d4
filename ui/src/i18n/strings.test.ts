import { describe, expect, it } from 'vitest';
import { applyLocale, detectLocale, enStrings, getStrings, zhStrings } from './index';

type Leaf = [path: string, value: unknown];

function leaves(table: object, prefix = ''): Leaf[] {
  return Object.entries(table).flatMap(([key, value]): Leaf[] => {
    const path = prefix ? `${prefix}.${key}` : key;
    const isGroup = typeof value === 'object' && value !== null && !Array.isArray(value);
    return isGroup ? leaves(value, path) : [[path, value]];
  });
}

describe('the string tables', () => {
  it('have the same key paths in the same order', () => {
    expect(leaves(enStrings).map(([path]) => path)).toEqual(leaves(zhStrings).map(([path]) => path));
  });

  it('have 32 members and 304 leaves, twenty of them formatters', () => {
    for (const table of [zhStrings, enStrings]) {
      expect(Object.keys(table)).toHaveLength(32);
      expect(leaves(table)).toHaveLength(304);
      expect(leaves(table).filter(([, value]) => typeof value === 'function')).toHaveLength(20);
    }
  });

  it.each([
    ['zh', zhStrings],
    ['en', enStrings],
  ])('%s has no empty leaf', (_name, table) => {
    for (const [path, value] of leaves(table)) {
      if (typeof value === 'function') continue;
      const texts = Array.isArray(value) ? value : [value];
      expect(texts.length, path).toBeGreaterThan(0);
      for (const text of texts) expect(typeof text === 'string' && text.length > 0, path).toBe(true);
    }
  });

  it('hold the keyed groups named by their values', () => {
    for (const table of [zhStrings, enStrings]) {
      expect(Object.keys(table.steps)).toEqual(['welcome', 'environment', 'download', 'verify', 'install', 'complete']);
      expect(Object.keys(table.checkStatus)).toEqual(['ok', 'warn', 'fail', 'checking', 'pending']);
      expect(Object.keys(table.settings.modes)).toEqual(['off', 'notify', 'auto']);
      expect(table.install.stages).toHaveLength(3);
    }
  });
});

describe('the formatters', () => {
  it.each([
    [zhStrings.footer.autoClose(7), '7 秒后自动关闭 · 交互可取消'],
    [enStrings.footer.autoClose(7), 'Auto-closing in 7s · Click anywhere to stay'],
    [zhStrings.welcome.singleSourceScope('Ostrel CDN', 'Microsoft Store', 'HTTP 503'), '仅核对 Ostrel CDN（Microsoft Store HTTP 503）'],
    [zhStrings.welcome.singleSourceScope('Ostrel CDN', 'Microsoft Store'), '仅核对 Ostrel CDN（Microsoft Store 不可达）'],
    [enStrings.welcome.singleSourceScope('Ostrel CDN', 'Microsoft Store', 'timeout'), 'Checked Ostrel CDN only (Microsoft Store timeout)'],
    [enStrings.welcome.singleSourceScope('Ostrel CDN', 'Microsoft Store'), 'Checked Ostrel CDN only (Microsoft Store unreachable)'],
    [zhStrings.download.resumingFrom('168 MB'), '从 168 MB 处继续下载'],
    [enStrings.download.resumingFrom('168 MB'), 'Resuming from 168 MB'],
    [zhStrings.download.retrying(1, 8), '自动重连 · 1 / 8'],
    [enStrings.download.retrying(1, 8), 'Reconnecting · 1 / 8'],
    [zhStrings.download.saved('56 MB'), '可继续使用 56 MB'],
    [enStrings.download.saved('56 MB'), '56 MB reusable'],
    [zhStrings.download.delay(3), '3 秒后重试'],
    [enStrings.download.delay(3), 'Retry in 3s'],
    [zhStrings.download.etaSec(9), '剩余约 9 秒'],
    [enStrings.download.etaSec(9), '~9s left'],
    [zhStrings.download.etaMin(4), '剩余约 4 分钟'],
    [enStrings.download.etaMin(4), '~4m left'],
    [zhStrings.download.etaHour('1.5'), '剩余约 1.5 小时'],
    [enStrings.download.etaHour('1.5'), '~1.5h left'],
    [zhStrings.verify.reviewVersion('1.0.0.0', '2.0.0.0'), '本机版本为 1.0.0.0，安装包版本为 2.0.0.0。无法确认这是预期的升级，已停止自动安装。'],
    [enStrings.verify.reviewVersion('1.0.0.0', '2.0.0.0'), 'Installed 1.0.0.0 · Package 2.0.0.0. The expected upgrade could not be confirmed. Automatic installation has stopped.'],
    [zhStrings.verify.savedTo('D:\\Q'), '安装包已保存在 D:\\Q，未执行安装。'],
    [enStrings.verify.savedTo('D:\\Q'), 'Saved to D:\\Q. No app was installed.'],
    [zhStrings.verify.sigValid('Valid'), 'Valid · Authenticode 签名有效'],
    [enStrings.verify.sigValid('Valid'), 'Valid · Authenticode signature valid'],
    [zhStrings.result.versionLabel('26.1'), '版本 v26.1'],
    [enStrings.result.versionLabel('26.1'), 'Version v26.1'],
    [zhStrings.errorScreen.stepFailed('安全校验'), '安全校验遇到问题'],
    [enStrings.errorScreen.stepFailed('Verify'), 'Verification failed'],
    [enStrings.errorScreen.stepFailed('Download'), 'Download failed'],
    [zhStrings.diagnostics.passed(3), '3 项通过'],
    [enStrings.diagnostics.passed(3), '3 passed'],
    [zhStrings.diagnostics.warnings(1), '1 项提醒'],
    [enStrings.diagnostics.warnings(1), '1 note'],
    [enStrings.diagnostics.warnings(0), '0 notes'],
    [enStrings.diagnostics.warnings(2), '2 notes'],
    [zhStrings.diagnostics.failed(2), '2 项未通过'],
    [enStrings.diagnostics.failed(2), '2 failed'],
    [zhStrings.diagnostics.passedGroup(6), '已通过的检查（6）'],
    [enStrings.diagnostics.passedGroup(6), 'Passed checks (6)'],
    [zhStrings.settings.availableSuffix('1.10.0'), 'v1.10.0 可用'],
    [enStrings.settings.availableSuffix('1.10.0'), 'v1.10.0 available'],
    [zhStrings.settings.selfOnDesc('1.9.1'), '启动时静默检查官网与 GitHub 新版（当前 v1.9.1）'],
    [zhStrings.settings.selfOnDesc(''), '启动时静默检查官网与 GitHub 新版'],
    [enStrings.settings.selfOnDesc('1.9.1'), 'Check for new installer releases on launch (v1.9.1)'],
    [enStrings.settings.selfOnDesc(''), 'Check for new installer releases on launch'],
  ])('%s', (actual, expected) => {
    expect(actual).toBe(expected);
  });
});

describe('language choice', () => {
  it.each([
    ['en', enStrings],
    ['zh', zhStrings],
    ['auto', zhStrings],
    ['', zhStrings],
    ['fr', zhStrings],
    ['EN', zhStrings],
  ])('getStrings(%j)', (locale, table) => {
    expect(getStrings(locale)).toBe(table);
  });

  it.each([
    ['zh', 'zh'],
    ['zh-TW', 'zh'],
    ['zh-CN', 'zh'],
    ['ZH-hk', 'zh'],
    ['en-US', 'en'],
    ['ja', 'en'],
    ['de-DE', 'en'],
    ['', 'zh'],
    [undefined, 'zh'],
  ])('detectLocale(%j) is %s', (tag, locale) => {
    const original = Object.getOwnPropertyDescriptor(Navigator.prototype, 'language');
    Object.defineProperty(navigator, 'language', { configurable: true, get: () => tag });
    try {
      expect(detectLocale()).toBe(locale);
    } finally {
      delete (navigator as unknown as Record<string, unknown>).language;
      if (original) Object.defineProperty(Navigator.prototype, 'language', original);
    }
  });

  it.each([
    ['en', 'en', 'Quillon Desktop Installer'],
    ['zh', 'zh-CN', 'Quillon 安装助手'],
    ['auto', 'zh-CN', 'Quillon 安装助手'],
  ])('applyLocale(%s) sets lang %s and the title', (locale, lang, title) => {
    applyLocale(locale);
    expect(document.documentElement.lang).toBe(lang);
    expect(document.title).toBe(title);
  });
});
