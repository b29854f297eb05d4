// Whether the footer's primary button already shows the theme: the window is shown only
// once the page looks like itself.

export const primaryButtonSelector = '.footer-actions .primary-cta';
export const styledPollInterval = 50;
export const styledPollLooks = 30;

export function isStyled(element: Element | null, view: Window = window): boolean {
  if (!element) return false;
  const style = view.getComputedStyle(element);
  return style.getPropertyValue('--colorBrandBackground').trim() !== '' && style.borderRadius !== '0px';
}

export interface StyledWaitDeps {
  find: () => Element | null;
  check: (element: Element | null) => boolean;
  nextFrame: () => Promise<void>;
  sleep: (ms: number) => Promise<void>;
}

// A hidden web view never runs animation frames, so each awaited frame is raced with a short
// timer: the looks go on whether or not anything is painted.
export function frameOrTimeout(ms = styledPollInterval): Promise<void> {
  return new Promise((resolve) => {
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      resolve();
    };
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => finish());
    setTimeout(finish, ms);
  });
}

export const browserDeps: StyledWaitDeps = {
  find: () => document.querySelector(primaryButtonSelector),
  check: (element) => isStyled(element),
  nextFrame: () => frameOrTimeout(),
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
};

// Looks at the next frame, then every 50 ms up to 30 more times; true as soon as it is styled.
export async function waitForStyledPaint(deps: StyledWaitDeps = browserDeps): Promise<boolean> {
  await deps.nextFrame();
  for (let look = 0; ; look += 1) {
    if (deps.check(deps.find())) return true;
    if (look >= styledPollLooks) return false;
    await deps.sleep(styledPollInterval);
  }
}
