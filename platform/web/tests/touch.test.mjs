// The page on a phone, emulated in Chromium: a touch screen, a narrow
// portrait window and, as on an iPhone, no Fullscreen API. A tap ends the
// show as Esc does, and nothing throws.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { KnownDevices } from 'puppeteer-core';
import { openPage, runCapture, servedChromium } from './harness.mjs';

const site = servedChromium();

// An iPhone's screen and touch input, its browser without full screen for
// a page's elements.
async function phone(page) {
  await page.emulate(KnownDevices['iPhone 13']);
  const client = await page.createCDPSession();
  await client.send('Emulation.setEmulatedMedia', {
    features: [{ name: 'pointer', value: 'coarse' }, { name: 'hover', value: 'none' }],
  });
  await page.evaluateOnNewDocument(() => {
    delete Element.prototype.requestFullscreen;
    delete Element.prototype.webkitRequestFullscreen;
    delete Document.prototype.exitFullscreen;
    delete Document.prototype.webkitExitFullscreen;
  });
}

test('on a phone a tap ends the show, the hints are for touch, and there is no full screen button',
  { timeout: 120000 }, async () => {
    const closing = runCapture(['--max-frames', '1']);
    const { page, errors } = await openPage(site.browser, `${site.base}index.html`, { setup: phone });
    await page.waitForFunction(() => window.demo.ready, { timeout: 60000 });
    const screen = await page.evaluate(() => {
      const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none'
        && !document.getElementById(id).hidden;
      const picture = document.getElementById('screen').getBoundingClientRect();
      return {
        fullscreenButton: shown('fullscreen'), touchHint: shown('hint-touch'), keysHint: shown('hint'),
        fits: picture.width <= innerWidth + 0.5 && picture.height <= innerHeight + 0.5,
        width: Math.round(picture.width),
      };
    });
    assert.deepEqual(screen, { fullscreenButton: false, touchHint: true, keysHint: false, fits: true, width: 390 });
    // A double tap where full screen would be asked for throws nothing.
    await page.touchscreen.tap(195, 40);
    await page.touchscreen.tap(195, 40);
    await page.tap('#start');
    await page.waitForFunction(() => window.demo.frame > 140, { timeout: 20000 });
    assert.equal(await page.evaluate(() => window.demo.ended), null, 'the taps before Start ended the show');
    await page.touchscreen.tap(195, 300);
    await page.waitForFunction(() => window.demo.ended !== null, { timeout: 10000 });
    const end = await page.evaluate(() => ({ ended: window.demo.ended, frame: window.demo.frame,
      text: window.demo.consoleText }));
    await page.close();
    assert.equal(end.ended, 0);
    assert.ok(end.frame < 70 * 30, `the show ran to frame ${end.frame}`);
    // The closing screen demo-capture prints, whatever the frame it ends on.
    assert.equal(end.text, closing);
    assert.deepEqual(errors, []);
  });

test('a mouse click on the show does not end it', { timeout: 120000 }, async () => {
  const { page, errors } = await openPage(site.browser, `${site.base}index.html`);
  await page.waitForFunction(() => window.demo.ready, { timeout: 60000 });
  await page.click('#start');
  await page.waitForFunction(() => window.demo.frame > 70, { timeout: 20000 });
  await page.mouse.click(400, 300);
  const frame = await page.evaluate(() => window.demo.frame);
  await page.waitForFunction((from) => window.demo.frame > from + 70, { timeout: 20000 }, frame);
  const ended = await page.evaluate(() => window.demo.ended);
  await page.close();
  assert.equal(ended, null);
  assert.deepEqual(errors, []);
});
