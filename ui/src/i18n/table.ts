import type { zhStrings } from './zh';

// Both tables share one shape; the Chinese table defines it.
export type StringTable = typeof zhStrings;
export type Locale = 'zh' | 'en';
