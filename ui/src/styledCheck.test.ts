import { describe, expect, it } from 'vitest';
import { isStyled, waitForStyledPaint, type StyledWaitDeps } from './styledCheck';

function button(style: string): Element {
  document.body.innerHTML = `<div class="footer-actions"><button class="primary-cta" style="${style}">Go</button></div>`;
  return document.querySelector('.primary-cta')!;
}

describe('isStyled', () => {
  it.each([
    ['brand colour and rounded corners', '--colorBrandBackground: #0f6cbd; border-radius: 4px', true],
    ['brand colour of blanks only', '--colorBrandBackground:  ; border-radius: 4px', false],
    ['no brand colour', 'border-radius: 4px', false],
    ['square corners', '--colorBrandBackground: #0f6cbd; border-radius: 0px', false],
  ])('%s', (_name, style, expected) => {
    expect(isStyled(button(style))).toBe(expected);
  });

  it('a missing button is not styled', () => {
    expect(isStyled(null)).toBe(false);
  });
});

function scripted(styledAtLook: number | null) {
  let looks = 0;
  const sleeps: number[] = [];
  const deps: StyledWaitDeps = {
    find: () => null,
    check: () => {
      looks += 1;
      return styledAtLook !== null && looks >= styledAtLook;
    },
    nextFrame: async () => undefined,
    sleep: async (ms) => {
      sleeps.push(ms);
    },
  };
  return { deps, looks: () => looks, sleeps };
}

describe('waitForStyledPaint', () => {
  it('answers true at the first look that finds the button styled', async () => {
    const run = scripted(3);
    await expect(waitForStyledPaint(run.deps)).resolves.toBe(true);
    expect(run.looks()).toBe(3);
    expect(run.sleeps).toEqual([50, 50]);
  });

  it('gives up after the first look and 30 more', async () => {
    const run = scripted(null);
    await expect(waitForStyledPaint(run.deps)).resolves.toBe(false);
    expect(run.looks()).toBe(31);
    expect(run.sleeps.length).toBe(30);
  });

  it('keeps looking when frames never come', async () => {
    const run = scripted(2);
    // A frame that never arrives must not stall the looks: the real wait races it with a timer.
    run.deps.nextFrame = () => new Promise((resolve) => setTimeout(resolve, 5));
    await expect(waitForStyledPaint(run.deps)).resolves.toBe(true);
  });
});
