// The page's first load: the show's music is made in the page and its
// pictures arrive packed, all fourteen files byte for byte the native
// generators'; the program and the pictures arrive compressed, fetched side
// by side with a progress bar; and on DevTools' Slow 4G profile Start is
// usable within 3 seconds.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { PredefinedNetworkConditions } from 'puppeteer-core';
import { browsers, buildDir, launch, openPage, serve, webDir } from './harness.mjs';

const showDir = path.join(buildDir, 'show');
const showFiles = fs.readdirSync(showDir).sort();

let server;
let base;

before(async () => {
  ({ server, base } = await serve());
});

after(() => server?.close());

for (const browserName of browsers()) {
  describe(browserName, () => {
    let browser;
    before(async () => {
      browser = await launch({ browser: browserName });
    });
    after(async () => browser?.close());

    test(`the show's files made in ${browserName} equal the native generators'`, { timeout: 120000 }, async () => {
      assert.equal(showFiles.length, 14);
      // The files are made as the show starts: here on the virtual clock,
      // holding at its first frame.
      const { page, errors } = await openPage(browser, `${base}index.html?frame=1`);
      await page.waitForFunction(() => window.demo.held || window.demo.phase === 'failed', { timeout: 60000 });
      const made = await page.evaluate(async (names) => {
        const result = {};
        for (const name of names) {
          let bytes;
          try {
            bytes = window.Module.FS.readFile(`/${name}`);
          } catch {
            result[name] = 'missing';
            continue;
          }
          const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
          result[name] = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
        }
        return { result, makeMs: window.demo.makeMs };
      }, showFiles);
      await page.close();
      const native = Object.fromEntries(showFiles.map((name) => [name,
        crypto.createHash('sha256').update(fs.readFileSync(path.join(showDir, name))).digest('hex')]));
      assert.deepEqual(made.result, native);
      console.log(`# ${browserName}: the music and the plasma textures made in ${made.makeMs.toFixed(0)} ms`);
      assert.deepEqual(errors, []);
    });
  });
}

test('on Slow 4G Start is usable within 3 seconds, the files fetched side by side and compressed',
  { timeout: 120000 }, async () => {
    const browser = await launch();
    try {
      const setup = async (page) => {
        await page.setViewport({ width: 800, height: 600 });
        await page.setCacheEnabled(false);
        await page.emulateNetworkConditions(PredefinedNetworkConditions['Slow 4G']);
      };
      const { page, errors } = await openPage(browser, `${base}index.html`, { setup });
      await page.waitForFunction(() => window.demo.ready || window.demo.phase === 'failed', { timeout: 60000 });
      const load = await page.evaluate(() => ({
        phase: window.demo.phase,
        loadedAt: window.demo.loadedAt,
        progress: document.getElementById('progress').value,
        startEnabled: !document.getElementById('start').disabled,
        resources: performance.getEntriesByType('resource').map((entry) => ({
          name: new URL(entry.name).pathname.slice(1), start: entry.startTime, end: entry.responseEnd,
          bytes: entry.encodedBodySize,
        })),
      }));
      await page.close();
      const fetched = Object.fromEntries(load.resources.map((entry) => [entry.name, entry]));
      const total = load.resources.reduce((sum, entry) => sum + entry.bytes, 0);
      console.log(`# Slow 4G: Start usable after ${load.loadedAt.toFixed(0)} ms, ` +
        `${(total / 1000).toFixed(0)} kB fetched after index.html: ` +
        load.resources.map((entry) => `${entry.name} ${(entry.bytes / 1000).toFixed(1)} kB ` +
          `${entry.start.toFixed(0)}-${entry.end.toFixed(0)} ms`).join(', '));
      assert.equal(load.phase, 'ready');
      assert.ok(load.startEnabled);
      assert.equal(load.progress, 1);
      // The program and the pictures are fetched compressed, and only so.
      const files = ['demo.js.gz', 'demo.wasm.gz', 'demo.data.gz'];
      for (const name of files) assert.ok(fetched[name], `${name} was not fetched`);
      assert.ok(!fetched['demo.wasm'] && !fetched['demo.js'] && !fetched['demo.data']);
      // Side by side: each starts before any of the others ends.
      const firstEnd = Math.min(...files.map((name) => fetched[name].end));
      for (const name of files) assert.ok(fetched[name].start < firstEnd, `${name} waited for another file`);
      assert.ok(load.loadedAt < 3000, `Start was usable after ${load.loadedAt.toFixed(0)} ms`);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });

test('the page names no path of the build machine, and its notices are text files', async () => {
  for (const name of ['demo.js', 'page.js', 'index.html']) {
    const text = fs.readFileSync(path.join(webDir, name), 'utf8');
    for (const dir of [webDir, buildDir, path.resolve(buildDir, '..')]) {
      assert.ok(!text.includes(dir), `${name} names ${dir}`);
    }
  }
  const notice = fs.readFileSync(path.join(webDir, 'NOTICE.txt'), 'utf8');
  assert.match(notice, /COPYING\.libxmp\.txt/);
  const licence = await fetch(`${base}COPYING.libxmp.txt`);
  assert.equal(licence.status, 200);
  assert.match(licence.headers.get('content-type'), /^text\/plain/);
  assert.match(await licence.text(), /GNU LESSER GENERAL PUBLIC LICENSE/);
});
