import { enStrings } from './en';
import type { Locale, StringTable } from './table';
import { zhStrings } from './zh';

export { enStrings, zhStrings };
export type { Locale, StringTable };

export function getStrings(locale: string): StringTable {
  return locale === 'en' ? enStrings : zhStrings;
}

// Before the native side has answered, the web view's own language is all there is to go on.
export function detectLocale(language: string | undefined = navigator.language): Locale {
  const tag = (language ?? '').toLowerCase();
  return tag !== '' && !tag.startsWith('zh') ? 'en' : 'zh';
}

export function applyLocale(locale: string): void {
  document.documentElement.lang = locale === 'en' ? 'en' : 'zh-CN';
  document.title = getStrings(locale).windowTitle;
}
