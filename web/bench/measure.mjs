// Figures for the browser edition (prints them; asserts nothing), in headless Chromium on
// 127.0.0.1: page open to compiled demo, compile time of the largest example song, the check for
// a 10,000-note source, and the size of web/dist/. Run after scripts/build-web.sh:
//   node web/bench/measure.mjs
// The native figures to hold them against: build/bench/check_latency_bench (compile alone).
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { distDir, launchBrowser, openPage, repoDir, serveDist } from '../tests/support.mjs';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

/// 10,000 notes on four tracks, as bench/check_latency_bench.cpp makes them.
function generateSource(notes) {
  const bar = ['c8 ', 'd8 ', 'e-8 ', 'f+8 ', 'g4&g8 ', 'a16 ', 'b16. ', '>c8< '];
  let text = '';
  for (let track = 1; track <= 4; track++) {
    text += `%track${track} o${3 + (track % 3)} t132 v100\n`;
    for (let i = 0; i < notes / 4; i++) {
      text += bar[(i + track) % 8];
      if (i % 16 === 15) text += '\n';
    }
    text += '\n';
  }
  return text;
}

function sizeOf(path) {
  const stat = statSync(path);
  if (!stat.isDirectory()) return stat.size;
  return readdirSync(path).reduce((sum, name) => sum + sizeOf(join(path, name)), 0);
}

const server = await serveDist();
const browser = await launchBrowser();
try {
  // Page open to compiled demo: a fresh page each time (the HTTP cache of the profile is warm after the first).
  const opens = [];
  for (let i = 0; i < 6; i++) {
    const { page } = await openPage(browser.context, server.url);
    opens.push(await page.evaluate(() => performance.now()));
    await page.close();
  }
  console.log(`page open to compiled demo: first ${ms(opens[0])}, median of the next five ${ms(median(opens.slice(1)))}`);

  const { page } = await openPage(browser.context, server.url);
  const examples = readdirSync(join(repoDir, 'examples')).filter((n) => n.endsWith('.mml'));
  const largest = examples.sort((a, b) => statSync(join(repoDir, 'examples', b)).size - statSync(join(repoDir, 'examples', a)).size)[0];
  const bytes = [...readFileSync(join(repoDir, 'examples', largest))];
  const compile = await page.evaluate((data) => {
    const core = window.pelorundPage.core;
    const { text } = core.decodeDocument(new Uint8Array(data));
    const time = (run) => {
      for (let i = 0; i < 10; i++) run(); // past the tier-up of the WebAssembly compiler
      const times = [];
      for (let i = 0; i < 30; i++) {
        const start = performance.now();
        run();
        times.push(performance.now() - start);
      }
      return times.sort((a, b) => a - b)[15];
    };
    return {
      plain: time(() => core.compile(text)),
      withMap: time(() => core.compileSong(text).delete()),
      check: time(() => core.check(text)),
    };
  }, bytes);
  console.log(`compile ${largest} in the page (median of 30): ${ms(compile.plain)}; with the source map ` +
    `${ms(compile.withMap)}; the check (as check_latency_bench's "check ms") ${ms(compile.check)}`);

  const source = generateSource(10_000);
  const check = await page.evaluate(async (text) => {
    const app = window.pelorundPage;
    // The check alone, in the worker, from posting the text to the answer.
    const worker = app.createCheckWorker();
    const roundTrip = () => new Promise((resolve) => {
      const start = performance.now();
      worker.onmessage = (event) => resolve({ total: performance.now() - start, inWorker: event.data.ms });
      worker.postMessage({ generation: 1, text });
    });
    await roundTrip(); // loads the module
    const runs = [];
    for (let i = 0; i < 9; i++) runs.push(await roundTrip());
    worker.terminate();
    runs.sort((a, b) => a.total - b.total);
    // From an edit to the marks on the page: the pause after the last key, then the check.
    const view = app.view;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    await new Promise((resolve) => { const wait = () => (app.lastCheck && app.checkShownAt > 0 ? resolve() : setTimeout(wait, 20)); wait(); });
    const edits = [];
    for (let i = 0; i < 5; i++) {
      const before = app.checkShownAt;
      const start = performance.now();
      view.dispatch({ changes: { from: view.state.doc.length, insert: i % 2 ? '\n' : ' ' } });
      await new Promise((resolve) => { const wait = () => (app.checkShownAt !== before ? resolve() : setTimeout(wait, 5)); wait(); });
      edits.push(app.checkShownAt - start);
    }
    return { roundTrip: runs[4].total, inWorker: runs[4].inWorker, edit: edits.sort((a, b) => a - b)[2], state: app.lastCheck.state };
  }, source);
  console.log(`check of a 10,000-note source (${source.length} characters, ${check.state}): ` +
    `worker round trip ${ms(check.roundTrip)} (compile in the worker ${ms(check.inWorker)}); ` +
    `edit to marks ${ms(check.edit)} including the 300 ms pause`);

  console.log(`web/dist/: ${(sizeOf(distDir) / 1e6).toFixed(2)} MB, of it the SoundFont ${(sizeOf(join(distDir, 'TimGM6mb.sf2')) / 1e6).toFixed(2)} MB`);
} finally {
  await browser.close();
  server.close();
}
