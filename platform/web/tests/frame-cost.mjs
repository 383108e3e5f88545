// Prints the cost of one display frame in the browser against native: a
// whole cycle on the virtual clock (the scenes, the music mixed and its
// syncs, no output), in the page (index.html?frame past the end) and in
// demo-capture, the best of three runs each.
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { buildDir, launch, openPage, serve } from './harness.mjs';

const runs = 3;
const { server, base } = await serve();
const browser = await launch();
try {
  let browserMs = Infinity;
  let frames = 0;
  for (let i = 0; i < runs; i += 1) {
    const { page } = await openPage(browser, `${base}index.html?frame=99999999`);
    await page.waitForFunction(() => window.demo.ended !== null, { timeout: 300000 });
    const result = await page.evaluate(() => ({ ms: window.demo.runMs, frame: window.demo.frame }));
    browserMs = Math.min(browserMs, result.ms);
    frames = result.frame;
    await page.close();
  }
  let nativeMs = Infinity;
  for (let i = 0; i < runs; i += 1) {
    const started = process.hrtime.bigint();
    const result = spawnSync(path.join(buildDir, 'bin', 'demo-capture'),
      ['--dir', path.join(buildDir, 'show')], { encoding: 'utf8' });
    if (result.status !== 0) throw new Error(`demo-capture ended ${result.status}`);
    nativeMs = Math.min(nativeMs, Number(process.hrtime.bigint() - started) / 1e6);
  }
  console.log(`one cycle: ${frames} display frames`);
  console.log(`whole cycle: browser ${browserMs.toFixed(0)} ms, native ${nativeMs.toFixed(0)} ms`);
  console.log(`per display frame: browser ${(browserMs * 1000 / frames).toFixed(1)} us, ` +
    `native ${(nativeMs * 1000 / frames).toFixed(1)} us, ratio ${(browserMs / nativeMs).toFixed(2)}`);
} finally {
  await browser.close();
  server.close();
}
