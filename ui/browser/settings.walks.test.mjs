// The settings dialog walked in Debian's Chromium on the demonstration back end, from the built
// documents served with the window's security policy. Screenshots of every page in both
// languages go to QN_UI_SHOTS (or a folder under the system's temporary folder).
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { useWalkWorld } from './walkWorld.mjs';

const walkTimeout = 60000;
const { openWizard: openAt, shoot, assertCleanPage } = useWalkWorld();
const openWizard = (search) => openAt(search, { height: 680 });

// Marks the first element under `scope` whose own text is `text`, so it can be clicked like a
// user clicks it: at its centre, with the mouse.
async function clickText(page, scope, text) {
  await page.waitFor(
    (sel, label) => {
      for (const old of document.querySelectorAll('[data-walk]')) old.removeAttribute('data-walk');
      const found = [...document.querySelectorAll(`${sel} button, ${sel} [role="radio"], ${sel} summary`)].find(
        (element) => element.textContent.trim() === label,
      );
      if (!found) return false;
      found.setAttribute('data-walk', '');
      return true;
    },
    15000,
    scope,
    text,
  );
  await page.click('[data-walk]');
}

const dialog = '.settings-surface';
const backgroundOf = (selector) => `getComputedStyle(document.querySelector('${selector}')).backgroundColor`;
// A custom property's colour as the browser writes a computed background.
const colourOf = (property) => `(() => {
  const probe = document.body.appendChild(document.createElement('div'));
  probe.style.background = 'var(${property})';
  const colour = getComputedStyle(probe).backgroundColor;
  probe.remove();
  return colour;
})()`;
const dialogTitle = `document.querySelector('.settings-surface [data-screen-title]')?.textContent`;

async function openSettings(page) {
  await page.click('.app-bar-actions .topbar-btn:not(.lang-quick-btn)');
  await page.waitFor(`document.querySelector('.settings-surface .settings-list') !== null`);
  // Clicks land where the user sees a button only once the dialog has moved into place.
  await page.waitFor(`document.querySelector('.settings-surface').getAnimations({ subtree: true })
    .every((animation) => animation.playState !== 'running' || animation.effect?.getComputedTiming().iterations === Infinity)`);
}

async function titleIs(page, title) {
  await page.waitFor((expected) => document.querySelector('.settings-surface [data-screen-title]')?.textContent === expected, 15000, title);
}

describe('the settings dialog', { timeout: walkTimeout * 6 }, () => {
  it('opens lazily, switches the language to English and refuses a relative folder', { timeout: walkTimeout }, async () => {
    const page = await openWizard('?lang=zh');
    assert.equal(await page.evaluate(`[...document.querySelectorAll('link[rel=stylesheet]')].some((l) => l.href.includes('SettingsDialog'))`), false);
    await openSettings(page);
    assert.equal(await page.evaluate(`[...document.querySelectorAll('link[rel=stylesheet]')].some((l) => l.href.includes('SettingsDialog'))`), true);
    await page.waitFor(`document.activeElement?.hasAttribute('data-screen-title')`);
    await shoot(page, 'settings-zh');

    await clickText(page, `${dialog} .lang-segmented`, 'English');
    await page.waitFor(`document.title === 'Quillon Desktop Installer'`);
    await page.waitFor(`document.querySelector('.lang-seg-btn[data-active]')?.textContent === 'English'`);
    await titleIs(page, 'Settings');
    await shoot(page, 'settings-en');

    await clickText(page, `${dialog} .setting-row:first-child`, 'Change');
    await titleIs(page, 'Download Folder & Offline Cache');
    await page.waitFor(`document.activeElement?.tagName === 'INPUT'`);
    await page.evaluate(`document.activeElement.select()`);
    await page.insertText('downloads');
    await page.press('Enter');
    await page.waitFor(`document.querySelector('.settings-surface .fui-MessageBar')?.textContent.includes('Please enter an absolute path')`);
    assert.equal(await page.evaluate(`document.querySelector('#directory-form input').value`), 'downloads');
    assert.equal(await page.evaluate(dialogTitle), 'Download Folder & Offline Cache');
    await shoot(page, 'directory-en');

    await clickText(page, `${dialog} .fui-DialogActions`, 'Back');
    await titleIs(page, 'Settings');
    await clickText(page, `${dialog} .setting-row:nth-child(2)`, 'Change');
    await titleIs(page, 'Scheduled Auto-Update');
    await page.click('.settings-surface input[value="notify"]');
    await page.waitFor(`document.querySelector('.settings-surface [aria-label="Check interval"]') !== null`);
    await shoot(page, 'auto-update-en');
    await assertCleanPage(page);
    await page.close();
  });

  it('shows a blocked diagnosis with its counts and the folder offer on the disk item', { timeout: walkTimeout }, async () => {
    for (const lang of ['en', 'zh']) {
      const page = await openWizard(`?scenario=diagnosis-fail&lang=${lang}`);
      await openSettings(page);
      await clickText(page, `${dialog} .tool-nav`, lang === 'en' ? 'Diagnostics' : '安装诊断');
      await page.waitFor(`document.querySelector('.diagnostics-summary')?.dataset.tone === 'danger'`);
      assert.equal(await page.evaluate(backgroundOf('.diagnostics-summary')), await page.evaluate(colourOf('--danger-tint')));
      const counts = await page.evaluate(`document.querySelector('.diagnostics-counts').textContent`);
      assert.match(counts, lang === 'en' ? /^2 failed2 notes\d+ passed$/ : /^2 项未通过2 项提醒\d+ 项通过$/);
      const useFolder = lang === 'en' ? 'Use this folder' : '使用此目录';
      const offeredOn = await page.evaluate(
        (label) =>
          [...document.querySelectorAll('.diagnostics-item')]
            .filter((item) => item.querySelector('.diagnostics-folder button')?.textContent === label)
            .map((item) => item.querySelector('strong').textContent),
        useFolder,
      );
      assert.deepEqual(offeredOn, [lang === 'en' ? 'Disk Space' : '磁盘空间']);
      await shoot(page, `diagnose-${lang}`);
      await clickText(page, '.diagnostics-actions', lang === 'en' ? 'Issue summary preview' : '问题摘要预览');
      await page.waitFor(`document.querySelector('.feedback-preview textarea')?.value.startsWith('Quillon Installer v1.9.1')`);
      assert.equal(await page.evaluate(`document.querySelector('.feedback-preview textarea').value.includes('C:\\\\')`), false);
      await shoot(page, `log-${lang}`);
      await assertCleanPage(page);
      await page.close();
    }
  });

  it('offers to verify and install the downloaded package and asks before deleting it', { timeout: walkTimeout }, async () => {
    for (const lang of ['en', 'zh']) {
      const page = await openWizard(`?lang=${lang}`);
      await openSettings(page);
      await clickText(page, `${dialog} .tool-nav`, lang === 'en' ? 'Packages & Cache' : '安装包与缓存');
      await page.waitFor(`document.querySelector('.tool-package') !== null`);
      await clickText(page, `${dialog} .tool-package:first-of-type`, lang === 'en' ? 'Download only' : '仅下载');
      // The download-only flow runs to its verified package on the wizard's screens.
      await page.waitFor(`document.querySelector('[data-screen="verify"]') !== null && !document.querySelector('.settings-surface')`, 30000);
      await clickText(page, '.footer-actions', lang === 'en' ? 'Back to start' : '返回首页');
      await page.waitFor(`document.querySelector('[data-screen="welcome"]') !== null`);
      await openSettings(page);
      await clickText(page, `${dialog} .tool-nav`, lang === 'en' ? 'Packages & Cache' : '安装包与缓存');
      const verifyInstall = lang === 'en' ? 'Verify & install' : '校验并安装';
      await page.waitFor((label) => [...document.querySelectorAll('.tool-package button')].some((b) => b.textContent === label), 15000, verifyInstall);
      await clickText(page, `${dialog} .tool-package:first-of-type`, lang === 'en' ? 'Delete package' : '删除缓存包');
      await page.waitFor(`document.querySelector('.tool-package [role="alert"]')?.textContent.includes(${JSON.stringify(lang === 'en' ? 'Delete this file and its ETag?' : '永久删除上述安装包和版本记录？')})`);
      await shoot(page, `cache-${lang}`);
      await assertCleanPage(page);
      await page.close();
    }
  });

  it('offers a signed portable copy its own verified update', { timeout: walkTimeout }, async () => {
    for (const lang of ['en', 'zh']) {
      const page = await openWizard(`?scenario=signed&lang=${lang}`);
      await openSettings(page);
      await clickText(page, `${dialog} .setting-row:nth-child(3)`, lang === 'en' ? 'Get update' : '获取更新');
      await titleIs(page, lang === 'en' ? 'Update Installer' : '升级安装助手');
      const label = lang === 'en' ? 'Verify and update' : '验证并升级';
      await page.waitFor((text) => [...document.querySelectorAll('.tool-pane button')].some((b) => b.textContent === text && !b.disabled), 15000, label);
      await shoot(page, `upgrade-${lang}`);
      await clickText(page, `${dialog} .fui-DialogActions`, lang === 'en' ? 'Back' : '返回');
      await clickText(page, `${dialog} .tool-nav`, lang === 'en' ? 'Update History' : '更新历史');
      await page.waitFor(`document.querySelector('.tool-pane .tool-line') !== null`);
      await shoot(page, `history-${lang}`);
      await clickText(page, `${dialog} .fui-DialogActions`, lang === 'en' ? 'Back' : '返回');
      await clickText(page, `${dialog} .setting-row:nth-child(5)`, lang === 'en' ? 'Uninstall' : '卸载');
      await page.waitFor(`document.querySelector('.settings-surface .danger-button') !== null`);
      await shoot(page, `uninstall-${lang}`);
      await assertCleanPage(page);
      await page.close();
    }
  });
});
