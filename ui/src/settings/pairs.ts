// Labels that live beside the pages rather than in the string tables come as Chinese and
// English pairs; only `zh` picks the Chinese one.
export function say(locale: string, zh: string, en: string): string {
  return locale === 'zh' ? zh : en;
}

// The one way an action's failure is written: message and hint, empty ones left out.
export function errorText(error: { message: string; hint: string }): string {
  return [error.message, error.hint].filter((part) => part !== '').join(' ');
}
