// index.html?frame=N on the virtual clock: the canvas holds exactly
// demo-capture's frame N, for a frame of every scene, and a frame past the
// end of the cycle shows the closing screen.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  browsers, canvasPixels, launch, openPage, readPng, runCapture, serve, tempDir,
} from './harness.mjs';

// Two frames of the intro (a credit, the zooming logo), the rotozoomer
// dark and lit under a mask, the spinning zoomer, the still picture, and
// the tunnel with a mask and after its palette swap.
const frames = [
  { scene: 'intro, credit', frame: 600 },
  { scene: 'intro, logo', frame: 2500 },
  { scene: 'rotozoomer, dark', frame: 3500 },
  { scene: 'rotozoomer, lit', frame: 5500 },
  { scene: 'spinning zoomer', frame: 8500 },
  { scene: 'still picture', frame: 10500 },
  { scene: 'tunnel, mask', frame: 12500 },
  { scene: 'tunnel, second palette', frame: 14100 },
];
const pastTheEnd = 15000;

for (const browserName of browsers()) {
  describe(browserName, () => {
    let server;
    let base;
    let browser;
    const work = tempDir();

    before(async () => {
      ({ server, base } = await serve());
      browser = await launch({ browser: browserName });
    });

    after(async () => {
      await browser?.close();
      server?.close();
    });

    async function holdAt(frame) {
      const { page, errors } = await openPage(browser, `${base}index.html?frame=${frame}`);
      await page.waitForFunction(() => window.demo.held || window.demo.ended !== null, { timeout: 120000 });
      return { page, errors };
    }

    for (const { scene, frame } of frames) {
      test(`frame ${frame} (${scene}) equals demo-capture's in ${browserName}`, { timeout: 180000 }, async () => {
        const dir = path.join(work, `frame-${frame}`);
        runCapture(['--frames', dir, '--range', `${frame}:${frame}`, '--max-frames', String(frame + 1)]);
        const expected = readPng(path.join(dir, `frame-${String(frame).padStart(6, '0')}.png`));
        assert.equal(expected.width, 320);
        assert.equal(expected.height, 200);
        const colours = new Set();
        for (let i = 0; i < expected.rgba.length; i += 4) colours.add(expected.rgba.readUInt32BE(i));
        assert.ok(colours.size > 8, `demo-capture's frame ${frame} has only ${colours.size} colours`);

        const { page, errors } = await holdAt(frame);
        const state = await page.evaluate(() => ({ frame: window.demo.frame, ended: window.demo.ended }));
        assert.deepEqual(state, { frame, ended: null });
        const actual = await canvasPixels(page);
        await page.close();
        assert.equal(actual.length, expected.rgba.length);
        let differing = 0;
        let first = -1;
        for (let i = 0; i < actual.length; i += 1) {
          if (actual[i] !== expected.rgba[i]) {
            differing += 1;
            if (first < 0) first = i;
          }
        }
        const where = first < 0 ? '' : ` (first at x=${(first >> 2) % 320}, y=${Math.floor((first >> 2) / 320)})`;
        assert.equal(differing, 0, `${differing} bytes differ${where}`);
        assert.deepEqual(errors, []);
      });
    }

    test(`a frame past the end of the cycle shows the closing screen in ${browserName}`, { timeout: 180000 }, async () => {
      const closing = runCapture([]);
      assert.match(closing, /Vexalune by ZUXEN/);
      const { page, errors } = await holdAt(pastTheEnd);
      const state = await page.evaluate(() => ({
        ended: window.demo.ended,
        text: window.demo.consoleText,
        shown: document.getElementById('console').textContent,
        consoleVisible: !document.getElementById('console').hidden,
        pictureHidden: getComputedStyle(document.getElementById('screen')).display === 'none',
      }));
      await page.close();
      assert.deepEqual(state, { ended: 0, text: closing, shown: closing, consoleVisible: true, pictureHidden: true });
      assert.deepEqual(errors, []);
    });
  });
}
