// Prints the cost of one display frame in the browser against native: a
// whole cycle on the virtual clock (the scenes, the music mixed and its
// syncs, no output), in the page (index.html?frame past the end) and in
// demo-capture, the best of three runs each. Processor time is what counts
// on a busy machine: the user and system time of all of Chromium's
// processes over the run, and demo-capture's.
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { buildDir, launch, openPage, serve } from './harness.mjs';
import { cpuMsBetween, treeTicks } from './process-time.mjs';

const runs = 3;

function seconds(text) {
  const [, minutes, rest] = /(\d+)m([\d.]+)s/.exec(text);
  return Number(minutes) * 60 + Number(rest);
}

const { server, base } = await serve();
const browser = await launch();
try {
  const page = { wallMs: Infinity, cpuMs: Infinity };
  const chromium = browser.process().pid;
  let frames = 0;
  for (let i = 0; i < runs; i += 1) {
    const { page: tab } = await openPage(browser, `${base}index.html?frame=99999999`);
    await tab.waitForFunction(() => window.demo.ready, { timeout: 60000 });
    const before = treeTicks(chromium);
    await tab.waitForFunction(() => window.demo.ended !== null, { timeout: 300000 });
    const after = treeTicks(chromium);
    const result = await tab.evaluate(() => ({ ms: window.demo.runMs, frame: window.demo.frame }));
    page.wallMs = Math.min(page.wallMs, result.ms);
    page.cpuMs = Math.min(page.cpuMs, cpuMsBetween(before, after));
    frames = result.frame;
    await tab.close();
  }
  const native = { wallMs: Infinity, cpuMs: Infinity };
  for (let i = 0; i < runs; i += 1) {
    const started = process.hrtime.bigint();
    // The shell's `times` gives its children's user and system time.
    const result = spawnSync('sh', ['-c', '"$0" "$@" >/dev/null && times',
      path.join(buildDir, 'bin', 'demo-capture'), '--dir', path.join(buildDir, 'show')], { encoding: 'utf8' });
    if (result.status !== 0) throw new Error(`demo-capture ended ${result.status}`);
    native.wallMs = Math.min(native.wallMs, Number(process.hrtime.bigint() - started) / 1e6);
    const [user, system] = result.stdout.trim().split('\n')[1].split(/\s+/).map(seconds);
    native.cpuMs = Math.min(native.cpuMs, (user + system) * 1000);
  }
  const perFrame = (ms) => `${(ms * 1000 / frames).toFixed(1)} us`;
  console.log(`one cycle: ${frames} display frames`);
  console.log(`browser: ${page.cpuMs.toFixed(0)} ms processor (${perFrame(page.cpuMs)} a frame), ` +
    `${page.wallMs.toFixed(0)} ms wall`);
  console.log(`native:  ${native.cpuMs.toFixed(0)} ms processor (${perFrame(native.cpuMs)} a frame), ` +
    `${native.wallMs.toFixed(0)} ms wall`);
  console.log(`browser / native: ${(page.cpuMs / native.cpuMs).toFixed(2)}`);
} finally {
  await browser.close();
  server.close();
}
