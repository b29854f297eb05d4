// What every walk file shares: the interface built once into a temporary folder, served on
// 127.0.0.1 with the window's policy, one Chromium, and the page helpers of a walk.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './chromium.mjs';
import { serveDist } from './serve.mjs';

const uiDir = dirname(dirname(fileURLToPath(import.meta.url)));
const shots = process.env.QN_UI_SHOTS ?? join(tmpdir(), 'qn-ui-shots');

// Policy violations are counted from the first script on, so a walk sees any the page caused.
const countViolations = `window.__violations = [];
  document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));`;

// Vite refuses a second build of the project while one runs, and the walk files run side by
// side: a refused build waits its turn, for a bounded time.
async function buildInterface(outDir) {
  const args = ['vite', 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'error'];
  for (let attempt = 1; ; attempt++) {
    try {
      execFileSync('npx', args, { cwd: uiDir, stdio: ['ignore', 'inherit', 'pipe'], timeout: 120000 });
      return;
    } catch (error) {
      const refused = String(error.stderr ?? '').includes('Found another Vite build process');
      if (!refused || attempt >= 120) {
        process.stderr.write(String(error.stderr ?? ''));
        throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
  }
}

export function useWalkWorld() {
  let dist;
  let server;
  let browser;

  before(async () => {
    dist = mkdtempSync(join(tmpdir(), 'qn-ui-dist-'));
    await buildInterface(dist);
    mkdirSync(shots, { recursive: true });
    server = await serveDist(dist);
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    server?.close();
    if (dist) rmSync(dist, { recursive: true, force: true });
  });

  async function openWizard(search, { width = 940, height = 620, dark = false } = {}) {
    const page = await browser.newPage({ width, height, dark });
    await page.addInitScript(countViolations);
    await page.goto(`${server.origin}/index.html${search}`);
    await page.waitFor(`document.getElementById('root').dataset.uiReady === 'true'`);
    return page;
  }

  // The kit's buttons fade between states; a picture is taken once they have settled.
  async function shoot(page, name) {
    await new Promise((resolve) => setTimeout(resolve, 400));
    writeFileSync(join(shots, `${name}.png`), await page.screenshot());
  }

  async function assertCleanPage(page) {
    assert.deepEqual(await page.evaluate('window.__violations'), []);
    assert.deepEqual(page.consoleErrors, []);
  }

  return { openWizard, shoot, assertCleanPage };
}
