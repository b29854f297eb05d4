// Debian's chromium driven over its DevTools pipe: the few steps a walk needs (open an
// address, evaluate, wait with a limit, click and type like a user, take a screenshot).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const chromiumPath = '/usr/bin/chromium';

// Nothing but the walk's own server may be reached: every other name fails to resolve.
const isolationFlags = [
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-default-apps',
  '--disable-domain-reliability',
  '--disable-client-side-phishing-detection',
  '--no-pings',
  '--no-first-run',
  '--no-default-browser-check',
  '--disable-extensions',
];

export async function launchBrowser({ lang = 'zh-CN', width = 1000, height = 720 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'walk-profile-'));
  const child = spawn(
    chromiumPath,
    ['--headless=new', '--no-sandbox', '--disable-gpu', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
      `--lang=${lang}`, `--accept-lang=${lang}`, `--window-size=${width},${height}`, ...isolationFlags, 'about:blank'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] },
  );
  const toBrowser = child.stdio[3];
  const fromBrowser = child.stdio[4];
  let nextId = 1;
  const waiting = new Map();
  let buffered = '';
  fromBrowser.on('data', (chunk) => {
    buffered += chunk.toString('utf8');
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      const pending = message.id !== undefined ? waiting.get(message.id) : undefined;
      if (!pending) continue;
      waiting.delete(message.id);
      if (message.error) pending.reject(new Error(`${pending.method}: ${message.error.message}`));
      else pending.resolve(message.result);
    }
  });
  const send = (method, params = {}, sessionId) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve, reject, method });
      toBrowser.write(`${JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) })}\0`);
    });

  const { targetInfos } = await send('Target.getTargets');
  const pageTarget = targetInfos.find((target) => target.type === 'page');
  const { sessionId } = await send('Target.attachToTarget', { targetId: pageTarget.targetId, flatten: true });
  const page = (method, params) => send(method, params, sessionId);
  await page('Page.enable');
  await page('Runtime.enable');
  await page('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
  await page('Emulation.setLocaleOverride', { locale: lang });

  async function evaluate(expression) {
    const { result, exceptionDetails } = await page('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  // Every wait has its limit; the walk fails with what it was waiting for.
  async function waitFor(expression, what, limitMs = 8000) {
    const deadline = Date.now() + limitMs;
    for (;;) {
      // An element found counts as true; it cannot travel back by value.
      const value = await evaluate(`(() => { const v = (${expression}); return v instanceof Node ? true : v; })()`).catch(() => undefined);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  async function open(address) {
    await page('Page.navigate', { url: address });
    await waitFor(`document.readyState === 'complete'`, `${address} to load`);
  }

  async function clickAt(expression, what) {
    const box = await waitFor(
      `(() => { const el = ${expression}; if (!el || el.disabled || el.getAttribute('aria-disabled') === 'true') return null;
        el.scrollIntoView({ block: 'center' }); const r = el.getBoundingClientRect();
        return r.width > 0 ? { x: r.x + r.width / 2, y: r.y + r.height / 2 } : null; })()`,
      `${what} to be clickable`,
    );
    for (const type of ['mousePressed', 'mouseReleased']) {
      await page('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
    }
  }

  async function typeText(text) {
    await page('Input.insertText', { text });
  }

  async function press(key, code, keyCode) {
    for (const type of ['keyDown', 'keyUp']) {
      await page('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode, ...(type === 'keyDown' && key === 'Enter' ? { text: '\r' } : {}) });
    }
  }

  async function screenshot() {
    const { data } = await page('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  async function close() {
    await send('Browser.close').catch(() => undefined);
    await new Promise((resolve) => {
      const timer = setTimeout(() => {
        child.kill('SIGKILL');
        resolve();
      }, 3000);
      child.once('exit', () => {
        clearTimeout(timer);
        resolve();
      });
    });
    rmSync(profile, { recursive: true, force: true });
  }

  return { evaluate, waitFor, open, clickAt, typeText, press, screenshot, close };
}
