// Shared by the browser tests: a static server for the built page on
// 127.0.0.1, Debian's Chromium driven headless, and demo-capture's outputs
// for the same moments of the show.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');
export const buildDir = process.env.BUILD || path.join(root, 'build');
export const webDir = process.env.WEB_OUT || path.join(buildDir, 'web');
const showDir = path.join(buildDir, 'show');
const capture = path.join(buildDir, 'bin', 'demo-capture');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.txt': 'text/plain',
};

// Serves the page's folder; resolves to the server and its base address.
export function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(webDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(webDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, base: `http://127.0.0.1:${server.address().port}/` }));
  });
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-web-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--disable-gpu',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic', '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
    ],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

export async function openPage(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.setViewport({ width: 800, height: 600 });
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

// The canvas's pixels as RGBA bytes.
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

export const displayRate = 125875 / 1796;
export const mixRate = 44100;
