// index.html?frame=N on the virtual clock: the canvas holds exactly
// demo-capture's frame N, for a frame of every scene, and a frame past the
// end of the cycle shows the closing screen.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  browsers, canvasPixels, launch, openPage, readPng, readSyncLog, runCapture, serve, tempDir,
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

    async function holdAt(frame, { query = '', setup } = {}) {
      const { page, errors } = await openPage(browser, `${base}index.html?frame=${frame}${query}`, { setup });
      await page.waitForFunction(() => window.demo.held || window.demo.ended !== null, { timeout: 120000 });
      return { page, errors };
    }

    // The bytes of the canvas that differ from `expected`, and where the first is.
    function difference(actual, expected) {
      let differing = 0;
      let first = -1;
      for (let i = 0; i < actual.length; i += 1) {
        if (actual[i] !== expected[i]) {
          differing += 1;
          if (first < 0) first = i;
        }
      }
      const where = first < 0 ? '' : ` (first at x=${(first >> 2) % 320}, y=${Math.floor((first >> 2) / 320)})`;
      return { differing, where };
    }

    function brightness(rgba) {
      let sum = 0;
      for (let i = 0; i < rgba.length; i += 4) sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
      return sum / (rgba.length / 4) / 3;
    }

    // demo-capture's frame, checked to be a picture of many colours (made
    // once for the tests that compare with it).
    const captured = new Map();
    function capturedFrame(frame) {
      if (!captured.has(frame)) captured.set(frame, captureFrame(frame));
      return captured.get(frame);
    }

    function captureFrame(frame) {
      const dir = path.join(work, `frame-${frame}`);
      runCapture(['--frames', dir, '--range', `${frame}:${frame}`, '--max-frames', String(frame + 1)]);
      const expected = readPng(path.join(dir, `frame-${String(frame).padStart(6, '0')}.png`));
      assert.equal(expected.width, 320);
      assert.equal(expected.height, 200);
      const colours = new Set();
      for (let i = 0; i < expected.rgba.length; i += 4) colours.add(expected.rgba.readUInt32BE(i));
      assert.ok(colours.size > 8, `demo-capture's frame ${frame} has only ${colours.size} colours`);
      return expected;
    }

    for (const { scene, frame } of frames) {
      test(`frame ${frame} (${scene}) equals demo-capture's in ${browserName}`, { timeout: 180000 }, async () => {
        const expected = capturedFrame(frame);
        const { page, errors } = await holdAt(frame);
        const state = await page.evaluate(() => ({ frame: window.demo.frame, ended: window.demo.ended }));
        assert.deepEqual(state, { frame, ended: null });
        const actual = await canvasPixels(page);
        await page.close();
        assert.equal(actual.length, expected.rgba.length);
        const { differing, where } = difference(actual, expected.rgba);
        assert.equal(differing, 0, `${differing} bytes differ${where}`);
        assert.deepEqual(errors, []);
      });
    }

    // Both ways the page draws give demo-capture's picture: WebGL, where a
    // shader looks each pixel's colour up in the palette, and the 2D canvas.
    // Asked for WebGL, a browser without it (Firefox here, or Chromium with
    // WebGL taken away) gets the 2D canvas.
    const drawings = [
      { how: 'WebGL asked for', render: 'webgl', webgl: true },
      { how: 'the 2D canvas asked for', render: '2d', webgl: true },
      { how: 'WebGL asked for where the browser has none', render: 'webgl', webgl: false },
    ];
    for (const { how, render, webgl } of drawings) {
      test(`${how}, frame 5500 equals demo-capture's in ${browserName}`, { timeout: 180000 }, async () => {
        const frame = 5500;
        const expected = capturedFrame(frame);
        const setup = async (page) => {
          await page.setViewport({ width: 800, height: 600 });
          if (!webgl) {
            await page.evaluateOnNewDocument(() => {
              const getContext = HTMLCanvasElement.prototype.getContext;
              HTMLCanvasElement.prototype.getContext = function withoutWebgl(kind, ...rest) {
                return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
              };
            });
          }
        };
        const { page, errors } = await holdAt(frame, { query: `&render=${render}`, setup });
        const state = await page.evaluate(() => ({
          frame: window.demo.frame,
          renderer: window.demo.renderer,
          hasWebgl: document.createElement('canvas').getContext('webgl') !== null,
        }));
        const actual = await canvasPixels(page);
        await page.close();
        assert.equal(state.frame, frame);
        assert.equal(state.renderer, render === 'webgl' && state.hasWebgl ? 'webgl' : '2d');
        if (!webgl) assert.equal(state.hasWebgl, false);
        assert.equal(actual.length, expected.rgba.length);
        const { differing, where } = difference(actual, expected.rgba);
        assert.equal(differing, 0, `${differing} bytes differ${where}`);
        assert.deepEqual(errors, []);
      });
    }

    // The white flash that opens the rotozoomer, the frame after the
    // intro's last sync: with the start screen's box ticked (by the address,
    // or by the system's reduced-motion setting) the page shows what
    // demo-capture --gentle-flashes shows, a frame darker than the full flash.
    test(`the rotozoomer's opening flash is gentler with the check box in ${browserName}`,
      { timeout: 300000 }, async () => {
        const syncFile = path.join(work, 'intro-syncs.csv');
        runCapture(['--syncs', syncFile, '--max-frames', '4000']);
        const introEnd = readSyncLog(syncFile).find((sync) => sync.value === 2);
        assert.ok(introEnd !== undefined, 'no sync ends the intro');
        const first = introEnd.frame + 1;
        const last = first + 34;
        const fullDir = path.join(work, 'flash-full');
        const gentleDir = path.join(work, 'flash-gentle');
        runCapture(['--frames', fullDir, '--range', `${first}:${last}`, '--max-frames', String(last + 1)]);
        runCapture(['--frames', gentleDir, '--gentle-flashes', '--range', `${first}:${last}`,
          '--max-frames', String(last + 1)]);
        // The frame where the gentle flash falls furthest short of the full one.
        const name = (n) => `frame-${String(n).padStart(6, '0')}.png`;
        let frame = -1;
        let full;
        let gentle;
        let shortfall = 0;
        for (let n = first; n <= last; n += 1) {
          const f = readPng(path.join(fullDir, name(n))).rgba;
          const g = readPng(path.join(gentleDir, name(n))).rgba;
          if (brightness(f) - brightness(g) > shortfall) {
            shortfall = brightness(f) - brightness(g);
            frame = n;
            full = f;
            gentle = g;
          }
        }
        assert.ok(shortfall > 40, `the gentle flash is at most ${shortfall.toFixed(1)} levels darker than the full one`);

        // Puppeteer emulates the reduced-motion setting in Chromium only.
        const motions = [{ how: '?gentle=1', query: '&gentle=1' }];
        if (browserName === 'chromium') motions.push({ how: 'prefers-reduced-motion', query: '', motion: 'reduce' });
        for (const { how, query, motion } of motions) {
          const setup = async (page) => {
            await page.setViewport({ width: 800, height: 600 });
            if (motion) await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: motion }]);
          };
          const { page, errors } = await holdAt(frame, { query, setup });
          const state = await page.evaluate(() => ({ frame: window.demo.frame, gentle: window.demo.gentleFlashes }));
          const actual = await canvasPixels(page);
          await page.close();
          assert.deepEqual(state, { frame, gentle: 1 }, how);
          const { differing, where } = difference(actual, gentle);
          assert.equal(differing, 0, `${how}: ${differing} bytes differ from the gentle capture${where}`);
          assert.notEqual(difference(actual, full).differing, 0, `${how}: the full flash was shown`);
          assert.deepEqual(errors, [], how);
        }
      });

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
