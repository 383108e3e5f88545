// Shared by the browser tests: a static server for the built page on
// 127.0.0.1, Debian's Chromium and Firefox ESR driven headless, and demo-capture's outputs
// for the same moments of the show.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');
export const buildDir = process.env.BUILD || path.join(root, 'build');
export const webDir = process.env.WEB_OUT || path.join(buildDir, 'web');
const showDir = path.join(buildDir, 'show');
const capture = path.join(buildDir, 'bin', 'demo-capture');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const firefox = process.env.FIREFOX || '/usr/bin/firefox-esr';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.txt': 'text/plain', '.gz': 'application/gzip',
};

// Serves the page's folder, as `make serve` does: text files compressed
// with gzip for a browser that accepts it; resolves to the server and its
// base address.
export function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(webDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(webDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const type = types[path.extname(file)] || 'application/octet-stream';
    let body = fs.readFileSync(file);
    const headers = { 'Content-Type': type };
    if (/^text\//.test(type) && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body, { level: 9 });
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, base: `http://127.0.0.1:${server.address().port}/` }));
  });
}

// The browsers the tests drive: Debian's Chromium, and Firefox ESR where it
// is installed (BROWSERS=chromium or BROWSERS=firefox picks one).
export function browsers() {
  const wanted = (process.env.BROWSERS || 'chromium,firefox').split(',');
  return wanted.filter((name) => name === 'chromium' || (name === 'firefox' && fs.existsSync(firefox)));
}

// Launches a headless browser: `chromium` or `firefox`, with `args` added
// to Chromium's command line and `env` to the browser's environment.
export async function launch({ browser = 'chromium', args = [], env = {} } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `demo-web-${browser}-`));
  let launched;
  if (browser === 'firefox') {
    launched = await puppeteer.launch({
      browser: 'firefox',
      executablePath: firefox,
      headless: true,
      userDataDir: profile,
      env: { ...process.env, ...env },
      // A whole cycle is waited for in one call, longer than the default.
      protocolTimeout: 600000,
      extraPrefsFirefox: {
        'media.autoplay.default': 0,
        'media.autoplay.blocking_policy': 0,
        'browser.shell.checkDefaultBrowser': false,
        'app.update.enabled': false,
        'datareporting.policy.dataSubmissionEnabled': false,
        'toolkit.telemetry.reportingpolicy.firstRun': false,
      },
    });
  } else {
    launched = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      userDataDir: profile,
      env: { ...process.env, ...env },
      protocolTimeout: 600000,
      args: [
        '--no-sandbox', '--disable-gpu',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--no-first-run', '--disable-quic', '--disable-background-timer-throttling',
        '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
        ...(args.some((arg) => arg.startsWith('--autoplay-policy=')) ? [] : ['--autoplay-policy=no-user-gesture-required']),
        ...args,
      ],
    });
  }
  const close = launched.close.bind(launched);
  launched.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return launched;
}

// A PulseAudio server with a null sink in a private folder, for a browser
// on a machine without a sound card: resolves to the environment that
// sends a client's sound there, and a function that stops the server.
export async function startSoundServer() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-web-pulse-'));
  const env = { ...process.env, XDG_RUNTIME_DIR: dir, HOME: dir, PULSE_RUNTIME_PATH: path.join(dir, 'pulse') };
  delete env.PULSE_SERVER;
  const log = fs.openSync(path.join(dir, 'server.log'), 'w');
  const server = spawn('pulseaudio', ['--daemonize=no', '--exit-idle-time=-1', '-n', '--use-pid-file=no',
    '-L', 'module-null-sink', '-L', 'module-native-protocol-unix'], { env, stdio: ['ignore', log, log] });
  const stop = () => {
    server.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  for (let i = 0; i < 100; i += 1) {
    if (spawnSync('pactl', ['info'], { env }).status === 0) {
      return { env: { XDG_RUNTIME_DIR: dir, PULSE_SERVER: `unix:${path.join(dir, 'pulse', 'native')}` }, stop };
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const text = fs.readFileSync(path.join(dir, 'server.log'), 'utf8');
  stop();
  throw new Error(`PulseAudio did not start: ${text}`);
}

// Opens `url` in a new tab of an 800x600 window; `setup(page)` runs
// before the page loads (to emulate a device, or take an interface away).
// Collects the page's uncaught exceptions and console errors.
export async function openPage(browser, url, { setup } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  if (setup) await setup(page);
  else await page.setViewport({ width: 800, height: 600 });
  await page.goto(url);
  return { page, errors };
}

export function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'demo-web-test-'));
}

// Runs demo-capture on the show's files; throws on a failure.
export function runCapture(args) {
  const result = spawnSync(capture, ['--dir', showDir, ...args], { encoding: 'latin1', maxBuffer: 1 << 26 });
  if (result.status !== 0) throw new Error(`demo-capture ${args.join(' ')} ended ${result.status}: ${result.stderr}`);
  return result.stdout;
}

export function readSyncLog(file) {
  const lines = fs.readFileSync(file, 'utf8').trim().split('\n').slice(1);
  return lines.map((line) => {
    const [frame, sample, order, pattern, row, channel, value] = line.split(',').map(Number);
    return { frame, sample, order, pattern, row, channel, value };
  });
}

// A PNG as RGBA bytes.
export function readPng(file) {
  const png = PNG.sync.read(fs.readFileSync(file));
  return { width: png.width, height: png.height, rgba: png.data };
}

// 16-bit stereo samples of a PCM WAV file.
export function readWav(file) {
  const bytes = fs.readFileSync(file);
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') {
      const data = bytes.subarray(at + 8, at + 8 + size);
      return new Int16Array(data.buffer.slice(data.byteOffset, data.byteOffset + data.length));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file} has no data chunk`);
}

// The canvas's pixels as RGBA bytes, read back as the page draws them
// (through WebGL or a 2D canvas).
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const data = window.demo.readPicture();
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

export const displayRate = 125875 / 1796;
export const mixRate = 44100;

// For a test file that needs the page served and a headless Chromium: both
// start before its tests and end after them. The object's `base` (the
// page's address) and `browser` are set once the tests run.
export function servedChromium() {
  const site = { server: null, base: null, browser: null };
  before(async () => {
    ({ server: site.server, base: site.base } = await serve());
    site.browser = await launch();
  });
  after(async () => {
    await site.browser?.close();
    site.server?.close();
  });
  return site;
}
