// Debian's Chromium driven by playwright-core (never a downloaded browser), behind the few calls
// the page walks use, with every wait bounded.
import { chromium } from 'playwright-core';

export const chromiumPath = '/usr/bin/chromium';
const actionTimeoutMs = 20000;

export async function launchChromium() {
  // The browser's own sandbox refuses to start as root (as CI runs).
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--hide-scrollbars', '--font-render-hinting=none'],
    timeout: actionTimeoutMs,
  });
  return new Browser(browser);
}

class Browser {
  constructor(browser) {
    this.browser = browser;
  }

  async newPage({ width, height, dark = false }) {
    const context = await this.browser.newContext({
      viewport: { width, height },
      deviceScaleFactor: 1,
      colorScheme: dark ? 'dark' : 'light',
    });
    context.setDefaultTimeout(actionTimeoutMs);
    const page = await context.newPage();
    return new Page(context, page);
  }

  async close() {
    await this.browser.close();
  }
}

// An expression as it stands, or a function's source called with its arguments.
function expressionOf(source, args) {
  return args.length === 0 && typeof source === 'string' ? source : `(${source})(...${JSON.stringify(args)})`;
}

class Page {
  constructor(context, page) {
    this.context = context;
    this.page = page;
    this.consoleErrors = [];
    page.on('pageerror', (error) => this.consoleErrors.push(error.message));
  }

  // A script that runs before the page's own on every document.
  async addInitScript(source) {
    await this.page.addInitScript({ content: source });
  }

  async goto(url) {
    await this.page.goto(url, { waitUntil: 'load' });
  }

  async setColorScheme(dark) {
    await this.page.emulateMedia({ colorScheme: dark ? 'dark' : 'light' });
  }

  // Runs an expression (or a function's source with arguments) in the page and returns its value.
  async evaluate(source, ...args) {
    return this.page.evaluate(expressionOf(source, args));
  }

  // Polls a page condition every 50 ms until it holds, for at most `timeoutMs`. (The kit's own
  // waitForFunction evaluates a string inside the page, which the page's policy forbids.)
  async waitFor(source, timeoutMs = 15000, ...args) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(source, ...args);
      if (value) return value;
      if (Date.now() > until) throw new Error(`waited ${timeoutMs} ms for ${String(source).slice(0, 120)}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  async click(selector) {
    await this.page.locator(selector).first().click();
  }

  async press(key) {
    await this.page.keyboard.press(key);
  }

  // Types text as one input, as an input method would commit it.
  async insertText(text) {
    await this.page.keyboard.insertText(text);
  }

  async screenshot() {
    return this.page.screenshot({ type: 'png' });
  }

  async close() {
    await this.context.close();
  }
}
