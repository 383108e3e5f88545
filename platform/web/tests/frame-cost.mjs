// Prints the cost of one display frame in the browser against native: a
// whole cycle on the virtual clock (the scenes, the music mixed and its
// syncs, no output), in the page (index.html?frame past the end) and in
// demo-capture, the best of three runs each. Processor time is what counts
// on a busy machine: the user and system time of all of Chromium's
// processes over the run, and demo-capture's.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { buildDir, launch, openPage, serve } from './harness.mjs';

const runs = 3;

const ticksPerSecond = 100;

// User and system time in clock ticks of a process and each descendant, by
// process id.
function treeTicks(root) {
  const stats = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const text = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.push({ pid: Number(entry), ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // The process ended meanwhile.
    }
  }
  const inTree = new Set([root]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const stat of stats) {
      if (!inTree.has(stat.pid) && inTree.has(stat.ppid)) {
        inTree.add(stat.pid);
        grew = true;
      }
    }
  }
  return new Map(stats.filter((stat) => inTree.has(stat.pid)).map((stat) => [stat.pid, stat.ticks]));
}

// Processor time in ms spent between two samples of treeTicks by the
// processes alive at the second.
function cpuMsBetween(before, after) {
  let ticks = 0;
  for (const [pid, now] of after) ticks += now - (before.get(pid) || 0);
  return ticks * 1000 / ticksPerSecond;
}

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
