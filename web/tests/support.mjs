// What the browser tests share: web/dist/ served on 127.0.0.1 and Debian's Chromium, headless,
// with a fresh profile.
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium } from 'playwright-core';

export const webDir = resolve(import.meta.dirname, '..');
export const repoDir = resolve(webDir, '..');
export const distDir = join(webDir, 'dist');
export const cli = process.env.PELORUND_CLI ?? join(repoDir, 'build/bin/pelorund-cli');
export const outputDir = join(webDir, 'test-output');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

/// Serves dist/ on a free port of 127.0.0.1; resolves to { url, close }.
export function serveDist() {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = join(distDir, path);
    try {
      if (statSync(file).isDirectory()) file = join(file, 'index.html');
      const body = readFileSync(file);
      response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      done({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() });
    });
  });
}

/// Debian's Chromium, never a downloaded browser.
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'pelorund-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.PELORUND_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
    ],
    viewport: { width: 1280, height: 800 },
    acceptDownloads: true,
  });
  const close = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

/// Opens the page and waits until the demo has compiled.
export async function openPage(context, url) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => {
    // FluidSynth built for the web says so about the file functions it lacks; nothing else may.
    if (message.type() === 'error' && !/^fluidsynth: error: function \w+ is a stub/.test(message.text())) {
      problems.push(message.text());
    }
  });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { state: 'attached', timeout: 30_000 }).catch((error) => {
    throw new Error(`the page did not get ready: ${problems.join('; ') || error.message}`);
  });
  return { page, problems };
}
