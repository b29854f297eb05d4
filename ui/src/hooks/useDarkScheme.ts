import { useEffect, useState } from 'react';

export const darkSchemeQuery = '(prefers-color-scheme: dark)';

// Follows the system's colour scheme live: the same query the style sheet switches on, so the
// kit's theme and the page's own colours always change together.
export function useDarkScheme(): boolean {
  const [dark, setDark] = useState(() => window.matchMedia?.(darkSchemeQuery).matches ?? false);
  useEffect(() => {
    const query = window.matchMedia?.(darkSchemeQuery);
    if (!query) return;
    const change = (event: MediaQueryListEvent) => setDark(event.matches);
    setDark(query.matches);
    query.addEventListener('change', change);
    return () => query.removeEventListener('change', change);
  }, []);
  return dark;
}
