// The page in real time, as a visitor starts it: the Start button, the
// music through the audio worklet, the display clock on the audio clock,
// and Esc. One run of the show's first seconds in each browser is checked
// against demo-capture's sound, syncs and closing screen. Firefox plays
// through a PulseAudio server with a null sink (a machine without a sound
// card gives it no output at all).
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  browsers, displayRate, launch, mixRate, openPage, readSyncLog, readWav, runCapture, serve, startSoundServer, tempDir,
} from './harness.mjs';

// Long enough for the intro's first four syncs (at 3.5, 10.6, 17.7 and 32 s).
const runSeconds = 34;
const soundSeconds = 6;
const samplesPerFrame = mixRate / displayRate;

let capture;  // demo-capture's outputs for the same start

before(() => {
  const work = tempDir();
  const captureFrames = Math.ceil((runSeconds + 4) * displayRate);
  const stdout = runCapture(['--wav', path.join(work, 'show.wav'), '--syncs', path.join(work, 'syncs.csv'),
    '--max-frames', String(captureFrames)]);
  capture = { stdout, wav: readWav(path.join(work, 'show.wav')), syncs: readSyncLog(path.join(work, 'syncs.csv')) };
});

// Starts the show in `browserName`, lets it run, presses Esc: what the page
// recorded.
async function playShow(browserName, base, browser) {
  const { page, errors } = await openPage(browser, `${base}index.html?tap=${soundSeconds + 2}`);
  await page.waitForFunction(() => window.demo.ready, { timeout: 60000 });
  await page.click('#start');
  await page.waitForFunction(() => window.demo.started, { timeout: 10000 });
  const startMs = await page.evaluate(() => window.demo.runStartedAt - window.demo.clickedAt);
  await page.waitForFunction((frames) => window.demo.frame >= frames,
    { timeout: (runSeconds + 60) * 1000, polling: 100 }, Math.round(runSeconds * displayRate));
  const beforeEscape = await page.evaluate(() => ({
    frame: window.demo.frame, clock: window.demo.clock, syncs: window.demo.syncs, makeMs: window.demo.makeMs,
    cursor: getComputedStyle(document.getElementById('stage')).cursor,
  }));
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.demo.ended !== null, { timeout: 10000 });
  // The tap's last block arrives a moment after its last frame.
  await page.waitForFunction((frames) => window.demo.tap.reduce((n, b) => n + b.samples.length / 2, 0) >= frames,
    { timeout: 10000 }, Math.round((soundSeconds + 2) * mixRate));
  const run = await page.evaluate(() => ({
    ended: window.demo.ended,
    frame: window.demo.frame,
    text: window.demo.consoleText,
    consoleVisible: !document.getElementById('console').hidden,
    again: !document.getElementById('ending').hidden && document.activeElement === document.getElementById('again'),
    introShown: getComputedStyle(document.getElementById('intro')).display !== 'none',
    streamStart: window.demo.streamStart,
    streamOffset: window.demo.streamOffset,
    missed: window.demo.missed,
    gaps: window.demo.gaps,
    tap: window.demo.tap.map((block) => ({ frame: block.frame, samples: Array.from(block.samples) })),
  }));
  await page.close();
  return Object.assign(run, beforeEscape, { errors, startMs });
}

for (const browserName of browsers()) {
  describe(browserName, () => {
    let server;
    let browser;
    let sound;
    let run;  // what the page recorded

    before(async () => {
      let base;
      ({ server, base } = await serve());
      if (browserName === 'firefox') sound = await startSoundServer();
      browser = await launch({ browser: browserName, env: sound?.env });
      run = await playShow(browserName, base, browser);
    });

    after(async () => {
      await browser?.close();
      server?.close();
      sound?.stop();
    });

    test('the first seconds of sound equal demo-capture\'s, sample for sample', () => {
      assert.ok(run.streamStart >= 0, 'the stream never started');
      // The stream's samples left the graph one a context frame from
      // streamStart on, except in the gaps the player filled with silence when
      // the stream ran dry (a machine too busy to mix in time); program sample
      // k is stream sample streamOffset + k.
      const count = soundSeconds * mixRate;
      const heard = new Int16Array(count * 2);
      const got = new Uint8Array(count);
      const gaps = run.gaps.filter((gap) => gap.frame >= run.streamStart);
      for (const block of run.tap) {
        for (let i = 0; i < block.samples.length / 2; i += 1) {
          const frame = block.frame + i;
          let skipped = 0;
          let inGap = false;
          for (const gap of gaps) {
            if (frame >= gap.frame + gap.length) skipped += gap.length;
            else if (frame >= gap.frame) inGap = true;
          }
          const k = frame - run.streamStart - skipped - run.streamOffset;
          if (inGap || k < 0 || k >= count) continue;
          heard[k * 2] = block.samples[i * 2];
          heard[k * 2 + 1] = block.samples[i * 2 + 1];
          got[k] = 1;
        }
      }
      if (gaps.length > 0) console.log(`# the stream ran dry ${gaps.length} times: ${JSON.stringify(gaps)}`);
      const missing = got.indexOf(0);
      const covered = run.tap.map((block) => `${block.frame}+${block.samples.length / 2}`).slice(0, 4).join(' ');
      assert.equal(missing, -1, `the tap has no sample ${missing} (stream from ${run.streamStart}, offset ` +
        `${run.streamOffset}, gaps ${JSON.stringify(gaps)}, tap blocks ${covered}...)`);
      assert.ok(capture.wav.length >= count * 2);
      let loud = 0;
      for (let i = 0; i < count * 2; i += 1) {
        if (heard[i] !== capture.wav[i]) {
          assert.fail(`sample ${i >> 1} (${i & 1 ? 'right' : 'left'}) is ${heard[i]}, demo-capture has ${capture.wav[i]}`);
        }
        if (Math.abs(heard[i]) > 1000) loud += 1;
      }
      assert.ok(loud > count / 10, 'the compared seconds are nearly silent');
    });

    test('the display clock runs at 70.086 Hz against the played samples', () => {
      // Once the music plays, every frame the program counts is within two
      // frames of the samples the audio graph has played.
      const clock = run.clock.filter((entry) => entry.played > 0);
      assert.ok(clock.length > runSeconds * 30, `only ${clock.length} animation frames`);
      let worst = 0;
      for (const entry of clock) {
        const expected = Math.floor(entry.played / samplesPerFrame);
        worst = Math.max(worst, Math.abs(entry.frame - expected));
      }
      assert.ok(worst <= 2, `the frame count strays ${worst.toFixed(2)} frames from the played samples`);
      // And against the wall clock over the run: 70.086 frames a second.
      const firstEntry = clock.find((entry) => entry.frame >= displayRate);
      const lastEntry = clock[clock.length - 1];
      const rate = (lastEntry.frame - firstEntry.frame) / ((lastEntry.time - firstEntry.time) / 1000);
      assert.ok(Math.abs(rate - displayRate) < displayRate * 0.01, `${rate.toFixed(3)} frames a second`);
    });

    test('the syncs arrive in order, at demo-capture\'s frames, when their sample is heard', () => {
      const expected = capture.syncs.filter((sync) => sync.frame < run.frame - 2);
      assert.ok(expected.length >= 4, `only ${expected.length} syncs in the run`);
      const got = run.syncs.slice(0, expected.length);
      assert.deepEqual(got.map((s) => [s.order, s.row, s.channel, s.value]),
        expected.map((s) => [s.order, s.row, s.channel, s.value]));
      for (let i = 0; i < expected.length; i += 1) {
        assert.ok(Math.abs(got[i].frame - expected[i].frame) <= 2,
          `sync ${i} at frame ${got[i].frame}, demo-capture has ${expected[i].frame}`);
      }
      // Each sync is delivered at the end of the display frame holding its
      // sample, on the next animation frame: never before its sample is
      // played (the graph's rendered frames less the output latency the
      // browser reports), and on the first animation frame at which its
      // display frame has been played, give or take one display frame (the
      // output timestamp may place the heard sample up to a frame behind).
      // The page records the played samples in the same instant it takes
      // the heard sample, so the two are compared on the same reading of the
      // audio clock. The browser's frames and its audio clock can both come
      // late on a busy machine; the show cannot act between them.
      const late = got.map((sync) => (sync.played - sync.sample) / samplesPerFrame);
      const sorted = [...late].sort((a, b) => a - b);
      console.log(`# ${browserName}: syncs delivered ${sorted[0].toFixed(2)} to ${sorted[sorted.length - 1].toFixed(2)} ` +
        `frames after their sample was played (median ${sorted[sorted.length >> 1].toFixed(2)})`);
      for (let i = 0; i < late.length; i += 1) {
        assert.ok(late[i] >= 0, `sync ${i} delivered ${(-late[i]).toFixed(2)} frames before its sample was played`);
        const due = (Math.floor(got[i].sample / samplesPerFrame) + 1) * samplesPerFrame;
        // The clock entry logged last before the sync is its own animation
        // frame's (the frames are counted, then the syncs delivered); the
        // one before that is the previous animation frame's.
        const before = run.clock.filter((entry) => entry.time <= got[i].time);
        const previous = before[before.length - 2];
        const waited = (previous.played - due) / samplesPerFrame;
        assert.ok(waited <= 1 + 1 / samplesPerFrame, `sync ${i} was held back: at the animation frame before it came, ` +
          `${waited.toFixed(2)} frames past its display frame had been played`);
      }
    });

    test('Start plays at once; Esc ends the show with the closing screen and a way to play again', () => {
      // The worklet is loaded before the click, which only resumes the sound.
      console.log(`# ${browserName}: the show started ${run.startMs.toFixed(0)} ms after the click ` +
        `(making the music and textures took ${run.makeMs.toFixed(0)} ms of it)`);
      // (Making the music and textures is part of it: 0.1 to 0.4 s, more on a busy machine.)
      assert.ok(run.startMs < 1500, `the show started ${run.startMs} ms after the click`);
      assert.equal(run.cursor, 'none', 'the pointer shows over the show');
      assert.equal(run.ended, 0);
      assert.ok(run.consoleVisible);
      assert.equal(run.text, capture.stdout);
      assert.match(run.text, /Greets go out to/);
      assert.ok(run.again, 'Play again is not offered, or not focused');
      assert.ok(!run.introShown, 'the start screen (and its hints) shows over the closing screen');
      assert.deepEqual(run.errors, []);
    });
  });
}
