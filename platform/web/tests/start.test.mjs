// The start screen: what the show is, the flashing-light warning, the
// controls, Start focused so that Enter starts the show, and the gentler
// flashes check box following the system's reduced-motion setting.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openPage, servedChromium } from './harness.mjs';

const site = servedChromium();

test('the start screen says what the show is, warns of flashing light, and Enter starts it',
  { timeout: 60000 }, async () => {
    const { page, errors } = await openPage(site.browser, `${site.base}index.html`);
    await page.waitForFunction(() => window.demo.ready, { timeout: 60000 });
    const screen = await page.evaluate(() => ({
      text: document.getElementById('intro').innerText,
      focused: document.activeElement.id,
      keysHint: getComputedStyle(document.getElementById('hint')).display !== 'none',
      touchHint: getComputedStyle(document.getElementById('hint-touch')).display !== 'none',
    }));
    assert.match(screen.text, /Vexalune/);
    assert.match(screen.text, /real-time demo/);
    assert.match(screen.text, /3½ minutes/);
    assert.match(screen.text, /Warning: the show contains flashing light/);
    assert.match(screen.text, /Esc ends the show/);
    assert.equal(screen.focused, 'start');
    assert.ok(screen.keysHint && !screen.touchHint, 'the hints are not the keyboard\'s');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.demo.frame > 35, { timeout: 20000 });
    const playing = await page.evaluate(() => ({
      phase: window.demo.phase,
      intro: getComputedStyle(document.getElementById('intro')).display,
      notice: getComputedStyle(document.getElementById('notice')).display,
    }));
    await page.close();
    assert.deepEqual(playing, { phase: 'playing', intro: 'none', notice: 'none' });
    assert.deepEqual(errors, []);
  });

const gentleCases = [
  { motion: 'no-preference', query: '', checked: false },
  { motion: 'reduce', query: '', checked: true },
  { motion: 'reduce', query: '?gentle=0', checked: false },
  { motion: 'no-preference', query: '?gentle=1', checked: true },
];

for (const { motion, query, checked } of gentleCases) {
  test(`gentler flashes are ${checked ? 'on' : 'off'} with prefers-reduced-motion: ${motion} and "${query}"`,
    { timeout: 60000 }, async () => {
      const setup = async (page) => {
        await page.setViewport({ width: 800, height: 600 });
        await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: motion }]);
      };
      const { page, errors } = await openPage(site.browser, `${site.base}index.html${query}`, { setup });
      await page.waitForFunction(() => window.demo.ready, { timeout: 60000 });
      const box = await page.evaluate(() => ({
        checked: document.getElementById('gentle').checked,
        passed: window.Module.page.gentleFlashes(),
      }));
      await page.close();
      assert.deepEqual(box, { checked, passed: checked ? 1 : 0 });
      assert.deepEqual(errors, []);
    });
}

// Even pixels: every VGA pixel the same whole number of device pixels
// across and down, within a tenth of the monitor's 1.2 shape, as large as
// the window allows; where none fits, the picture fills the window as
// without the choice.
const scaleCases = [
  { width: 1920, height: 1080, ratio: 1, across: 4, down: 5 },
  { width: 960, height: 540, ratio: 2, across: 4, down: 5 },
  { width: 1600, height: 1200, ratio: 1, across: 5, down: 6 },
  { width: 2560, height: 1440, ratio: 1, across: 6, down: 7 },
  { width: 1280, height: 720, ratio: 1.5, across: 4, down: 5 },
  { width: 800, height: 600, ratio: 1, across: 0, down: 0 },
];

for (const { width, height, ratio, across, down } of scaleCases) {
  test(`even pixels in a ${width}x${height} window at ${ratio} device pixels a pixel: ` +
    `${across ? `${across}x${down} device pixels a VGA pixel` : 'the filled picture'}`, { timeout: 60000 }, async () => {
    const setup = (page) => page.setViewport({ width, height, deviceScaleFactor: ratio });
    const { page, errors } = await openPage(site.browser, `${site.base}index.html?even=1`, { setup });
    await page.waitForFunction(() => window.demo.ready, { timeout: 60000 });
    const shown = await page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return { checked: document.getElementById('even-pixels').checked, scale: window.demo.scale,
        width: box.width * devicePixelRatio, height: box.height * devicePixelRatio };
    });
    await page.close();
    assert.equal(shown.checked, true);
    if (across) {
      assert.deepEqual(shown.scale, { across, down });
      assert.ok(Math.abs(shown.width - 320 * across) < 0.5 && Math.abs(shown.height - 200 * down) < 0.5,
        `the picture is ${shown.width}x${shown.height} device pixels`);
    } else {
      assert.equal(shown.scale, null);
      // Filled: the 4:3 picture as large as the window.
      const fill = Math.min(width, height * 4 / 3) * ratio;
      assert.ok(Math.abs(shown.width - fill) < 1, `the picture is ${shown.width} device pixels wide, not ${fill}`);
    }
    assert.deepEqual(errors, []);
  });
}

// A hidden tab does no work: no display frame is waited for, no picture
// drawn, and the sound is suspended, until the tab is shown again. The
// browser is told the tab is hidden as a browser minimised or on another
// tab would tell it.
test('a hidden tab waits without drawing and goes on when shown again', { timeout: 60000 }, async () => {
  const setup = async (page) => {
    await page.setViewport({ width: 800, height: 600 });
    await page.evaluateOnNewDocument(() => {
      window.tabHidden = false;
      Object.defineProperty(Document.prototype, 'hidden', { get: () => window.tabHidden });
      Object.defineProperty(Document.prototype, 'visibilityState',
        { get: () => (window.tabHidden ? 'hidden' : 'visible') });
    });
  };
  const { page, errors } = await openPage(site.browser, `${site.base}index.html`, { setup });
  await page.waitForFunction(() => window.demo.ready, { timeout: 60000 });
  await page.click('#start');
  await page.waitForFunction(() => window.demo.frame > 70, { timeout: 20000 });
  const counts = () => page.evaluate(() => ({
    waits: window.demo.clock.length, presented: window.demo.presented, frame: window.demo.frame,
    sound: window.demo.soundState(),
  }));
  await page.evaluate(() => {
    window.tabHidden = true;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  // The wait under way when the tab was hidden may still end.
  await new Promise((resolve) => setTimeout(resolve, 200));
  const hidden = await counts();
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const stillHidden = await counts();
  await page.evaluate(() => {
    window.tabHidden = false;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForFunction((frame) => window.demo.frame > frame + 35, { timeout: 10000 }, stillHidden.frame);
  const shown = await counts();
  await page.close();
  assert.equal(hidden.sound, 'suspended');
  assert.deepEqual(stillHidden, hidden, 'the page worked while hidden');
  assert.ok(shown.waits > hidden.waits && shown.presented > hidden.presented, 'the show did not go on');
  assert.equal(shown.sound, 'running');
  assert.deepEqual(errors, []);
});
