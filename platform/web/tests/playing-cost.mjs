// Prints what a minute of the show costs the processor in the browser
// against the native `demo`: the show playing in real time for 60 s, with
// its sound going to a PulseAudio server with a null sink, in a 640x480
// window for both (headless Chromium's viewport, demo's window on a 640x480
// Xvfb display). The figure is the user and system time, from /proc, of all
// of Chromium's processes, and of demo's, over the same 60 s (the sound
// server and the X server are left out of both). It also gives the time by
// Chromium's process and thread, and what Chromium costs to show a page
// that does nothing but draw a new picture at each animation frame.
//
//   node playing-cost.mjs                the page as it chooses to draw
//   RENDER=webgl node playing-cost.mjs   insisting on WebGL (or RENDER=2d)
//   SECONDS_PLAYED=20 node playing-cost.mjs  a shorter run
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir, launch, openPage, serve, startSoundServer } from './harness.mjs';
import { cpuMsBetween, ticksPerSecond, treeTicks } from './process-time.mjs';

const seconds = Number(process.env.SECONDS_PLAYED) || 60;
const width = 640;
const height = 480;
const render = process.env.RENDER || '';

// User and system time in clock ticks of each thread of the given
// processes, by "kind of process / thread name / thread id", the kind being
// Chromium's --type (renderer, gpu-process, utility) or the browser itself.
function threadTicks(pids) {
  const ticks = new Map();
  for (const pid of pids) {
    try {
      const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
      const type = args.find((arg) => arg.startsWith('--type='));
      const kind = type ? type.slice(7) : 'browser';
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        const text = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
        const name = text.slice(text.indexOf('(') + 1, text.lastIndexOf(')'));
        const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
        ticks.set(`${kind} / ${name} / ${task}`, Number(fields[11]) + Number(fields[12]));
      }
    } catch {
      // The process ended meanwhile.
    }
  }
  return ticks;
}

// Processor time in ms spent between two samples of threadTicks, by kind of
// process and thread name, the largest first.
function threadMsBetween(before, after) {
  const byName = new Map();
  for (const [key, now] of after) {
    const name = key.replace(/ \/ \d+$/, '');
    byName.set(name, (byName.get(name) || 0) + (now - (before.get(key) || 0)) * 1000 / ticksPerSecond);
  }
  return [...byName].filter(([, ms]) => ms > 0).sort((a, b) => b[1] - a[1]);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page: from the moment the show starts to `seconds` later.
async function browserCost(sound) {
  const { server, base } = await serve();
  const browser = await launch({ env: sound.env, args: [`--window-size=${width},${height}`] });
  try {
    const query = render ? `?render=${render}` : '';
    const { page, errors } = await openPage(browser, `${base}index.html${query}`, {
      setup: (tab) => tab.setViewport({ width, height }),
    });
    await page.waitForFunction(() => window.demo.ready, { timeout: 60000 });
    await page.click('#start');
    await page.waitForFunction(() => window.demo.started, { timeout: 10000 });
    const chromium = browser.process().pid;
    const before = treeTicks(chromium);
    const threadsBefore = threadTicks(before.keys());
    const start = await page.evaluate(() => ({ frame: window.demo.frame, presented: window.demo.presented }));
    await sleep(seconds * 1000);
    const after = treeTicks(chromium);
    const threadsAfter = threadTicks(after.keys());
    const state = await page.evaluate(() => ({
      frame: window.demo.frame, presented: window.demo.presented, missed: window.demo.missed,
      renderer: window.demo.renderer, silent: window.demo.silent,
    }));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.demo.ended !== null, { timeout: 10000 });
    if (errors.length > 0) throw new Error(`the page reported: ${errors.join('; ')}`);
    if (state.silent) throw new Error('the page played without sound');
    return {
      ...state,
      cpuMs: cpuMsBetween(before, after),
      threads: threadMsBetween(threadsBefore, threadsAfter),
      frames: state.frame - start.frame,
      presented: state.presented - start.presented,
    };
  } finally {
    await browser.close();
    server.close();
  }
}

// What the browser itself costs to show a changing picture: a page that
// only puts a new 320x200 picture on a canvas scaled to the window at each
// animation frame, with no program and no sound, over the same time.
const floorPage = `<!DOCTYPE html><body style="margin:0;background:#000">
<canvas width="320" height="200" style="width:100vw;height:75vw;image-rendering:pixelated"></canvas>
<script>
  const context = document.querySelector('canvas').getContext('2d', { alpha: false });
  const image = context.createImageData(320, 200);
  const words = new Uint32Array(image.data.buffer);
  let drawn = 0;
  function frame() {
    drawn += 1;
    words.fill(0xff000000 | (drawn * 2654435761 & 0xffffff));
    context.putImageData(image, 0, 0);
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
  window.drawn = () => drawn;
</script>`;

async function floorCost() {
  const browser = await launch({ args: [`--window-size=${width},${height}`] });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width, height });
    await page.setContent(floorPage);
    await sleep(1000);
    const chromium = browser.process().pid;
    const before = treeTicks(chromium);
    const first = await page.evaluate(() => window.drawn());
    await sleep(seconds * 1000);
    const after = treeTicks(chromium);
    const frames = await page.evaluate(() => window.drawn()) - first;
    return { cpuMs: cpuMsBetween(before, after), frames };
  } finally {
    await browser.close();
  }
}

// Starts Xvfb at the window's size; resolves to its display and process.
async function startDisplay() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-web-x-'));
  const file = path.join(dir, 'display');
  const out = fs.openSync(file, 'w');
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', out] });
  for (let i = 0; i < 100; i += 1) {
    const text = fs.readFileSync(file, 'utf8').trim();
    if (text !== '') {
      fs.rmSync(dir, { recursive: true, force: true });
      return { display: `:${text}`, xvfb };
    }
    await sleep(100);
  }
  xvfb.kill();
  throw new Error('Xvfb did not start');
}

// The native program in its window, from its start to `seconds` later.
async function nativeCost(sound) {
  const { display, xvfb } = await startDisplay();
  try {
    const demo = spawn(path.join(buildDir, 'bin', 'demo'), ['1'], {
      cwd: path.join(buildDir, 'show'),
      env: { ...process.env, ...sound.env, DISPLAY: display, TERM: 'dumb' },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    demo.stdout.on('data', (chunk) => { output += chunk; });
    demo.stderr.on('data', (chunk) => { output += chunk; });
    const ended = new Promise((resolve) => demo.on('exit', (code) => resolve(code)));
    const before = treeTicks(demo.pid);
    await sleep(seconds * 1000);
    const after = treeTicks(demo.pid);
    if (demo.exitCode !== null) throw new Error(`demo ended early (${demo.exitCode}): ${output}`);
    demo.kill('SIGINT');
    const code = await ended;
    if (code !== 0) throw new Error(`demo ended ${code}: ${output}`);
    return { cpuMs: cpuMsBetween(before, after), output };
  } finally {
    xvfb.kill();
  }
}

const sound = await startSoundServer();
try {
  const loadBefore = os.loadavg()[0];
  const web = await browserCost(sound);
  const native = await nativeCost(sound);
  const floor = await floorCost();
  const loadAfter = os.loadavg()[0];
  const share = (ms) => `${(ms / 1000).toFixed(2)} s (${(ms / seconds / 10).toFixed(1)}% of a core)`;
  console.log(`${seconds} s of the show in real time, ${width}x${height}, sound to a PulseAudio null sink, ` +
    `headless Chromium with its GPU off (software compositing)`);
  console.log(`load average ${loadBefore.toFixed(2)} before, ${loadAfter.toFixed(2)} after; ${os.cpus().length} cores`);
  console.log(`browser: ${share(web.cpuMs)} processor, all of Chromium's processes; ${web.frames} display frames ` +
    `shown, ${web.presented} pictures drawn, ${web.missed} samples missed, drawn by ${web.renderer}`);
  for (const [name, ms] of web.threads) console.log(`  ${(ms / 1000).toFixed(2)} s  ${name}`);
  console.log(`native:  ${share(native.cpuMs)} processor, demo in its window on Xvfb`);
  console.log(`a page only drawing a new 320x200 canvas each animation frame (${floor.frames} of them): ` +
    `${share(floor.cpuMs)} processor, ${(floor.cpuMs / native.cpuMs).toFixed(2)} times native`);
  console.log(`browser / native: ${(web.cpuMs / native.cpuMs).toFixed(2)}`);
} finally {
  sound.stop();
}
