import { makerSite, repoPage } from './constants';
import type { Args, DemoContext } from './context';
import { effectiveLang, type DemoState } from './state';

const pages: Record<string, (state: DemoState) => string> = {
  website: (state) => (effectiveLang(state) === 'en' ? `${makerSite}/en/` : `${makerSite}/`),
  repo: () => repoPage,
  releases: () => `${repoPage}/releases/latest`,
  issues: () => `${repoPage}/issues`,
};

// The browser's own tab stands in for the system browser; other targets have nothing to show.
export function openRepoUrl({ state }: DemoContext, args: Args): null {
  const page = pages[String(args.target)];
  if (page) window.open(page(state), '_blank', 'noopener,noreferrer');
  return null;
}
