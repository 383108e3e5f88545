// What a visitor meets off the normal path: each failure shows its message
// on the page and a way on, never a black page or an endless "Loading".
// Without sound the show runs on the display's clock to its closing screen.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import {
  browsers, displayRate, launch, openPage, readSyncLog, runCapture, servedChromium, tempDir, webDir,
} from './harness.mjs';

const site = servedChromium();

const state = () => ({
  phase: window.demo.phase,
  message: window.demo.message,
  start: { shown: !document.getElementById('start').hidden, text: document.getElementById('start').textContent,
    disabled: document.getElementById('start').disabled },
  silent: !document.getElementById('silent').hidden,
  focused: document.activeElement?.id,
  messageShown: !document.getElementById('message').hidden
    && getComputedStyle(document.getElementById('intro')).display !== 'none',
});

test('a page opened as a file says to open it through a web server', { timeout: 60000 }, async () => {
  const { page, errors } = await openPage(site.browser, `file://${path.join(webDir, 'index.html')}`);
  await page.waitForFunction(() => window.demo.phase !== 'loading', { timeout: 10000 });
  const shown = await page.evaluate(state);
  await page.close();
  assert.equal(shown.phase, 'failed');
  assert.ok(shown.messageShown);
  assert.match(shown.message, /web server/);
  assert.match(shown.message, /make serve/);
  assert.notEqual(shown.start.text, 'Loading\u2026');
  assert.deepEqual(errors, []);
});

// A file of the page that does not arrive.
for (const file of ['demo.js.gz', 'demo.wasm.gz', 'demo.data.gz']) {
  test(`${file} failing to load gives a message and a reload`, { timeout: 60000 }, async () => {
    const { page } = await openPage(site.browser, 'about:blank');
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (request.url().endsWith(`/${file}`)) request.abort('connectionfailed');
      else request.continue();
    });
    await page.goto(`${site.base}index.html`);
    await page.waitForFunction(() => window.demo.phase === 'failed' || window.demo.ready, { timeout: 30000 });
    const shown = await page.evaluate(state);
    await page.close();
    assert.equal(shown.phase, 'failed', `the page went on to "${shown.phase}"`);
    assert.ok(shown.messageShown);
    assert.match(shown.message, /reload/i);
    assert.deepEqual(shown.start, { shown: true, text: 'Reload', disabled: false });
  });
}

// Runs `expression` in the page without counting as the user's gesture
// (puppeteer's own evaluate does count as one).
async function evaluateUnactivated(page, expression) {
  const client = await page.createCDPSession();
  const { result, exceptionDetails } = await client.send('Runtime.evaluate',
    { expression, returnByValue: true, userGesture: false });
  await client.detach();
  if (exceptionDetails) throw new Error(exceptionDetails.text);
  return result.value;
}

async function waitUnactivated(page, expression, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (!(await evaluateUnactivated(page, expression))) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${expression}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test('sound refused without a gesture: the page offers a way on, and a real click starts it',
  { timeout: 90000 }, async () => {
    const strict = await launch({ args: ['--autoplay-policy=document-user-activation-required'] });
    try {
      const { page, errors } = await openPage(strict, `${site.base}index.html`);
      await waitUnactivated(page, 'window.demo.ready', 30000);
      // A click the browser does not count as the user's.
      await evaluateUnactivated(page, 'document.getElementById("start").click()');
      await waitUnactivated(page, 'window.demo.phase !== "starting"', 10000);
      const refused = await evaluateUnactivated(page, `(${state})()`);
      assert.equal(await evaluateUnactivated(page, 'navigator.userActivation.hasBeenActive'), false);
      assert.equal(refused.phase, 'ready');
      assert.ok(refused.messageShown);
      assert.match(refused.message, /did not start|could not start/);
      assert.deepEqual(refused.start, { shown: true, text: 'Try again', disabled: false });
      assert.ok(refused.silent, 'no way to play without sound');
      assert.equal(refused.focused, 'start');
      // The visitor's own click resumes the sound.
      await page.click('#start');
      await page.waitForFunction(() => window.demo.streamStart >= 0 && window.demo.frame > 70, { timeout: 20000 });
      const playing = await page.evaluate(() => ({ silent: window.demo.silent, message: window.demo.message }));
      await page.close();
      assert.deepEqual(playing, { silent: false, message: '' });
      assert.deepEqual(errors, []);
    } finally {
      await strict.close();
    }
  });

test('a sound output that never starts: the page offers to play without sound', { timeout: 60000 }, async () => {
  // As Firefox without a sound device does: the context stays suspended
  // and resume() never settles.
  const setup = (page) => page.evaluateOnNewDocument(() => {
    Object.defineProperty(AudioContext.prototype, 'state', { get: () => 'suspended' });
    AudioContext.prototype.resume = () => new Promise(() => {});
  });
  const { page, errors } = await openPage(site.browser, `${site.base}index.html`, { setup });
  await page.waitForFunction(() => window.demo.ready, { timeout: 30000 });
  const clickedAt = Date.now();
  await page.click('#start');
  await page.waitForFunction(() => window.demo.phase !== 'starting', { timeout: 10000 });
  const waited = Date.now() - clickedAt;
  const shown = await page.evaluate(state);
  assert.ok(waited >= 3500 && waited < 8000, `the page gave up after ${waited} ms`);
  assert.match(shown.message, /did not start the sound within 4 seconds/);
  assert.ok(shown.silent);
  await page.click('#silent');
  await page.waitForFunction(() => window.demo.frame > 140, { timeout: 20000 });
  const run = await page.evaluate(() => ({ silent: window.demo.silent, phase: window.demo.phase }));
  await page.close();
  assert.deepEqual(run, { silent: true, phase: 'playing' });
  assert.deepEqual(errors, []);
});

if (browsers().includes('firefox')) {
  test('Firefox without a sound device offers to play without sound', { timeout: 90000 }, async () => {
    // A sound server that is not there, and no sound card: Firefox has no
    // output to start.
    const firefox = await launch({ browser: 'firefox', env: { PULSE_SERVER: 'unix:/nonexistent/pulse' } });
    try {
      const { page, errors } = await openPage(firefox, `${site.base}index.html`);
      await page.waitForFunction(() => window.demo.ready, { timeout: 30000 });
      await page.click('#start');
      await page.waitForFunction(() => window.demo.phase !== 'starting', { timeout: 10000 });
      const shown = await page.evaluate(state);
      if (shown.phase === 'playing') {
        console.log('# Firefox started its sound without a device: nothing to offer');
      } else {
        assert.match(shown.message, /did not start|could not start/);
        assert.ok(shown.silent);
        await page.click('#silent');
      }
      await page.waitForFunction(() => window.demo.frame > 140, { timeout: 20000 });
      await page.close();
      assert.deepEqual(errors, []);
    } finally {
      await firefox.close();
    }
  });
}

test('without a sound output the show plays on the display clock to its closing screen',
  { timeout: 420000 }, async () => {
    const work = tempDir();
    const closing = runCapture(['--syncs', path.join(work, 'syncs.csv')]);
    const expected = readSyncLog(path.join(work, 'syncs.csv'));
    const setup = async (page) => {
      await page.setViewport({ width: 800, height: 600 });
      await page.evaluateOnNewDocument(() => {
        window.AudioContext = function AudioContext() {
          throw new DOMException('No output device', 'NotSupportedError');
        };
      });
    };
    const { page, errors } = await openPage(site.browser, `${site.base}index.html`, { setup });
    await page.waitForFunction(() => window.demo.ready, { timeout: 30000 });
    await page.click('#start');
    const shown = await page.evaluate(state);
    assert.match(shown.message, /cannot play in this browser/);
    assert.match(shown.message, /No output device/);
    assert.equal(shown.start.shown, false);
    assert.ok(shown.silent);
    assert.equal(shown.focused, 'silent');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.demo.ended !== null, { timeout: 400000, polling: 1000 });
    const run = await page.evaluate(() => ({
      ended: window.demo.ended, silent: window.demo.silent, text: window.demo.consoleText,
      syncs: window.demo.syncs, clock: window.demo.clock,
    }));
    await page.close();
    assert.equal(run.silent, true);
    assert.equal(run.ended, 0);
    assert.equal(run.text, closing);
    // Every sync of the cycle, in order, at demo-capture's frames.
    assert.deepEqual(run.syncs.map((s) => [s.order, s.row, s.channel, s.value]),
      expected.map((s) => [s.order, s.row, s.channel, s.value]));
    for (let i = 0; i < expected.length; i += 1) {
      assert.ok(Math.abs(run.syncs[i].frame - expected[i].frame) <= 1,
        `sync ${i} at frame ${run.syncs[i].frame}, demo-capture has ${expected[i].frame}`);
    }
    const first = run.clock.find((entry) => entry.frame >= displayRate);
    const last = run.clock[run.clock.length - 2];
    const rate = (last.frame - first.frame) / ((last.time - first.time) / 1000);
    assert.ok(Math.abs(rate - displayRate) < displayRate * 0.01, `${rate.toFixed(3)} frames a second`);
    assert.deepEqual(errors, []);
  });
