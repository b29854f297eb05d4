// The wizard walked in Debian's Chromium on the demonstration back end, from the built
// documents served with the window's security policy. Screenshots go to QN_UI_SHOTS (or a
// folder under the system's temporary folder) for a person to look at.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { useWalkWorld } from './walkWorld.mjs';

const walkTimeout = 60000;
const { openWizard, shoot, assertCleanPage } = useWalkWorld();

const sidebarStates = `[...document.querySelectorAll('.step-list li')].map((li) => li.dataset.state).join(',')`;
const footerStatus = `document.querySelector('.footer-status').textContent`;
const backgroundOf = (selector) => `getComputedStyle(document.querySelector('${selector}')).backgroundColor`;

async function walkToComplete(page) {
  await page.click('.footer-actions .primary-cta');
  await page.waitFor(`!!document.querySelector('.complete-package')`, 45000);
  assert.equal(await page.evaluate(sidebarStates), 'done,done,done,done,done,done');
  assert.match(await page.evaluate(footerStatus), /^(Auto-closing in \d+s|\d+ 秒后自动关闭)/);
}

describe('the wizard in Chromium', () => {
  it('walks a one-click update from welcome to complete in English', { timeout: walkTimeout }, async () => {
    const page = await openWizard('?lang=en');
    assert.equal(await page.evaluate(sidebarStates), 'current,pending,pending,pending,pending,pending');
    assert.equal(await page.evaluate(`document.querySelector('.installer').dataset.theme`), 'light');
    assert.equal(await page.evaluate(backgroundOf('.app-bar')), 'rgb(251, 253, 252)');
    // The window is shown only once the primary button carries the theme: brand colour, rounded.
    // (It fades in from its disabled look once the first answers arrive.)
    await page.waitFor(`${backgroundOf('.primary-cta')} === 'rgb(15, 143, 110)'`, 5000);
    await shoot(page, 'en-welcome');
    await walkToComplete(page);
    await shoot(page, 'en-complete');
    await assertCleanPage(page);
    await page.close();
  });

  it('walks a first installation in Chinese in dark mode and follows a live change of scheme', { timeout: walkTimeout }, async () => {
    const page = await openWizard('?scenario=first&lang=zh', { dark: true });
    assert.equal(await page.evaluate(`document.querySelector('.installer').dataset.theme`), 'dark');
    assert.equal(await page.evaluate(backgroundOf('body')), 'rgb(20, 25, 24)');
    assert.equal(await page.evaluate(`document.querySelector('.hero h1').textContent`), '安装 Quillon 桌面版');
    await shoot(page, 'zh-dark-welcome');
    await page.setColorScheme(false);
    await page.waitFor(`document.querySelector('.installer').dataset.theme === 'light'`, 5000);
    assert.equal(await page.evaluate(backgroundOf('body')), 'rgb(244, 247, 246)');
    await page.setColorScheme(true);
    await page.waitFor(`document.querySelector('.installer').dataset.theme === 'dark'`, 5000);
    await walkToComplete(page);
    await shoot(page, 'zh-dark-complete');
    await assertCleanPage(page);
    await page.close();
  });

  it('walks a download that reconnects on a narrow page, with the steps in one row', { timeout: walkTimeout }, async () => {
    const page = await openWizard('?scenario=retry', { width: 470, height: 800 });
    const tops = await page.evaluate(`[...document.querySelectorAll('.step-list li')].map((li) => Math.round(li.getBoundingClientRect().top))`);
    assert.equal(tops.length, 6);
    assert.equal(new Set(tops).size, 1, `steps in one row: ${tops}`);
    assert.equal(await page.evaluate(`getComputedStyle(document.querySelector('.app-meta')).width`), '1px');
    // Every control of the app bar keeps room for its content (only the pill's text may give
    // way, with an ellipsis).
    await page.waitFor(`!!document.querySelector('.update-pill-close')`);
    const squeezed = await page.evaluate(`(() => {
      const bar = [...document.querySelector('.app-bar-actions').children];
      const pill = [...document.querySelector('.appbar-update-pill').children].filter((e) => e.tagName !== 'SPAN');
      return [...bar.slice(1), ...pill]
        .filter((e) => e.getBoundingClientRect().width > 0 && e.scrollWidth > e.clientWidth + 1)
        .map((e) => e.className.split(' ')[0]);
    })()`);
    assert.deepEqual(squeezed, []);
    await shoot(page, 'narrow-welcome');
    await page.click('.footer-actions .primary-cta');
    await page.waitFor(`/Reconnecting|重连/.test(document.querySelector('.progress-heading')?.textContent ?? '')`, 30000);
    await shoot(page, 'narrow-retry');
    await page.waitFor(`!!document.querySelector('.complete-package')`, 45000);
    // The footer wraps its buttons onto a line of their own, at the end.
    const rows = await page.evaluate(`(() => {
      const status = document.querySelector('.footer-status').getBoundingClientRect();
      const actions = document.querySelector('.footer-actions').getBoundingClientRect();
      return { statusBottom: status.bottom, actionsTop: actions.top, actionsRight: actions.right, width: innerWidth };
    })()`);
    assert.ok(rows.actionsTop >= rows.statusBottom, JSON.stringify(rows));
    await shoot(page, 'narrow-complete');
    await assertCleanPage(page);
    await page.close();
  });

  it('verifies a package dropped on the welcome screen and shows it as the local package', { timeout: walkTimeout }, async () => {
    const page = await openWizard('?lang=en');
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.items.add(new File(['MSIX'], 'Quillon-x64.msix'));
      window.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, cancelable: true }));
      window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, cancelable: true }));
    });
    await page.waitFor(`!!document.querySelector('.local-pkg-banner') && !!document.querySelector('[data-screen="verify"] .check-row[data-status="ok"]')`, 20000);
    assert.match(await page.evaluate(`document.querySelector('.local-pkg-title').textContent`), /^Quillon-x64\.msix/);
    assert.equal(await page.evaluate(sidebarStates), 'done,pending,pending,current,pending,pending');
    assert.equal(await page.evaluate(`!!document.querySelector('.drop-overlay')`), false);
    await shoot(page, 'en-dropped');
    await assertCleanPage(page);
    await page.close();
  });
});
