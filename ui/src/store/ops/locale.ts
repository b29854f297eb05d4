import type { Locale } from '../../i18n';
import type { LanguagePref } from '../types';

export function toLocale(language: string): Locale {
  return language === 'en' ? 'en' : 'zh';
}

export function toLanguagePref(language: string): LanguagePref {
  return language === 'zh' || language === 'en' ? language : 'auto';
}
