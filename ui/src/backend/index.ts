import { hostedByShell } from './shellApi';
import { createShellBackend } from './shellBridge';
import type { UiBackend } from './types';

export { normalizeError } from './normalizeError';
export type * from './types';

// Chosen once per page load. Outside the shell the demonstration back end is loaded on demand,
// so a page inside the shell never fetches it.
export async function createBackend(): Promise<UiBackend> {
  if (hostedByShell()) return createShellBackend();
  const demo = await import('./demo');
  return demo.createDemoBackend();
}
