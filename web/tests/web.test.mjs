// The browser edition in headless Chromium, against what pelorund-cli does with the same input.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { cli, launchBrowser, openPage, outputDir, repoDir, serveDist } from './support.mjs';

let server;
let browser;
let page;
let problems;
const scratch = mkdtempSync(join(tmpdir(), 'pelorund-web-test-'));

before(async () => {
  server = await serveDist();
  browser = await launchBrowser();
  ({ page, problems } = await openPage(browser.context, server.url));
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

/// Compiles a source file with the CLI: { status, smf, stderr }.
function cliCompile(sourceFile) {
  const out = join(scratch, 'cli.mid');
  rmSync(out, { force: true });
  const run = spawnSync(cli, ['compile', sourceFile, '-o', out], { encoding: 'utf8' });
  let smf = null;
  try {
    smf = readFileSync(out);
  } catch {
    // no file: a compile error, or a song without events
  }
  return { status: run.status, smf, stderr: run.stderr };
}

/// Opens file bytes as the page opens a document and compiles the text through window.pelorund.
function pageCompile(bytes) {
  return page.evaluate((data) => {
    const { text } = window.pelorundPage.core.decodeDocument(new Uint8Array(data));
    const result = window.pelorund.compile(text);
    return { ok: result.ok, smf: [...result.smf], log: result.log, error: result.error };
  }, [...bytes]);
}

async function setEditorText(text) {
  await page.evaluate((value) => {
    const view = window.pelorundPage.view;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: value } });
  }, text);
}

describe('compiling in the page', () => {
  const examples = readdirSync(join(repoDir, 'examples')).filter((name) => name.endsWith('.mml'));

  test('every example song compiles to the bytes pelorund-cli writes', async () => {
    assert.ok(examples.length >= 5);
    for (const name of examples) {
      const file = join(repoDir, 'examples', name);
      const expected = cliCompile(file);
      assert.equal(expected.status, 0, `${name}: ${expected.stderr}`);
      const got = await pageCompile(readFileSync(file));
      assert.equal(got.ok, true, `${name}: ${JSON.stringify(got.error)}`);
      assert.deepEqual(Buffer.from(got.smf), expected.smf, name);
    }
  });

  // Sources written as UTF-8, as the CLI reads them too.
  const errors = [
    ['an unknown command', 'c d e\nc x'],
    ['a parameter out of place', 'o4 c d\ncx'],
    ['a loop closed that never opened', 'l8 c d e ]2'],
    ['a track number too large', '%TRACK 99999 c'],
    ['an error after Japanese text', 'あいう c d\n  @zz'],
  ];
  for (const [what, source] of errors) {
    test(`${what}: the CLI's message, row and column`, async () => {
      const file = join(scratch, 'error.mml');
      writeFileSync(file, source);
      const expected = cliCompile(file);
      assert.equal(expected.status, 1, expected.stderr);
      const line = expected.stderr.split('\n').find((l) => l.startsWith('停止:'));
      const [, row, column] = line.match(/^停止:\[Y(\d+),X(\d+)\]/);
      const got = await pageCompile(Buffer.from(source));
      assert.equal(got.ok, false);
      assert.deepEqual(got.error, { row: Number(row), column: Number(column), message: line });
      assert.equal(got.smf.length, 0);
    });
  }
});

test('code page 932 converts as glibc iconv converts it, both ways', async () => {
  // Every double-byte code the page reads as a character, then the half-width forms and ASCII.
  const decoded = await page.evaluate(() => {
    const core = window.pelorundPage.core;
    const found = [];
    for (let lead = 0x81; lead <= 0xfc; lead++) {
      if (lead > 0x9f && lead < 0xe0) continue;
      for (let trail = 0x40; trail <= 0xfc; trail++) {
        if (trail === 0x7f) continue;
        const { text, encoding } = core.decodeDocument(new Uint8Array([lead, trail]));
        if (encoding === 'cp932' && text.length === 1 && text !== '\ufffd') found.push([lead, trail]);
      }
    }
    return found;
  });
  assert.ok(decoded.length > 9000, `${decoded.length} characters`);
  const bytes = Buffer.from(decoded.flatMap((code) => [...code, 0x20]).concat([0xb1, 0xdd, 0x5c, 0x7e]));
  // glibc reads every one of them, as the same characters.
  const expectedText = execFileSync('iconv', ['-f', 'CP932', '-t', 'UTF-8'], { input: bytes }).toString('utf8');
  const got = await page.evaluate((data) => {
    const core = window.pelorundPage.core;
    const document = core.decodeDocument(new Uint8Array(data));
    return { text: document.text, bytes: [...core.encodeDocument(document.text, 'cp932').bytes] };
  }, [...bytes]);
  assert.equal(got.text, expectedText);
  // And writes them back as the page does (a character with two codes takes the same one).
  const expectedBytes = execFileSync('iconv', ['-f', 'UTF-8', '-t', 'CP932'], { input: Buffer.from(expectedText) });
  assert.deepEqual(Buffer.from(got.bytes), expectedBytes);
});

describe('the editor', () => {
  test('typing an error underlines its command with the message; fixing it clears the mark', async () => {
    await setEditorText("%TRACK1 o4 l8 'メロディー\nc d e f\n");
    await page.waitForFunction(() => window.pelorundPage.lastCheck?.state === 'ok', null, { timeout: 10_000 });
    const view = '#editor .cm-content';
    await page.click(view);
    await page.keyboard.press('Control+End');
    const typedAt = await page.evaluate(() => performance.now());
    await page.keyboard.type('g @zz a');
    await page.waitForSelector('.mml-error', { timeout: 10_000 });
    const latency = (await page.evaluate(() => performance.now())) - typedAt;
    console.log(`# check as you type: error shown ${latency.toFixed(0)} ms after the last key (300 ms of it is the pause the page waits for)`);
    const underlined = await page.$$eval('.mml-error', (marks) => marks.map((m) => m.textContent).join(''));
    assert.equal(underlined, '@zz');
    const title = await page.getAttribute('.mml-error', 'title');
    assert.match(title, /^停止:\[Y3,X/);
    assert.match(await page.textContent('#status-check'), /^停止:/);

    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    for (let i = 0; i < 4; i++) await page.keyboard.press('Backspace');
    await page.waitForFunction(() => window.pelorundPage.lastCheck?.state === 'ok', null, { timeout: 10_000 });
    assert.equal(await page.$('.mml-error'), null);
    assert.equal(await page.evaluate(() => window.pelorundPage.text()), "%TRACK1 o4 l8 'メロディー\nc d e f\ng");
    assert.match(await page.textContent('#status-length'), /^長さ 0 小節 2 拍/); // five eighths
  });

  test('a newer text overtakes a check that runs long', async () => {
    // This source runs the compiler up to its command limit: seconds of work.
    await setEditorText('[ [ r64 ]10000 ]10000');
    await page.waitForTimeout(500); // past the pause: its check runs now
    const started = await page.evaluate(() => performance.now());
    await setEditorText('c d\n@zz');
    await page.waitForFunction(() => window.pelorundPage.lastCheck?.error?.message.includes('@zz'), null, { timeout: 30_000 });
    const shown = await page.evaluate(() => performance.now());
    console.log(`# the newer text's check shown ${(shown - started).toFixed(0)} ms after it was set`);
    assert.equal(await page.textContent('.mml-error'), '@zz');
  });

  test('the colouring gives each token its kind from the core', async () => {
    // A character outside the Basic Multilingual Plane takes two UTF-16 units but is one character.
    await setEditorText("%TRACK1 o4 c(M7) '🎵comment\n{ brace\nstill } d");
    const kinds = await page.$$eval('.cm-line span[class^="mml-"]', (spans) => spans.map((s) => `${s.className}:${s.textContent}`));
    assert.ok(kinds.includes("mml-comment:'🎵comment"), kinds.join(' '));
    assert.ok(kinds.some((k) => k.startsWith('mml-chord:')), kinds.join(' '));
    // The brace comment runs over the line break.
    assert.ok(kinds.some((k) => k.startsWith('mml-brace:') && k.includes('still')), kinds.join(' '));
  });

  test('the follow highlight moves to the command sounding at a tick', async () => {
    const source = "'旋律と低音\n%TRACK1 l8 c4 d e f2\n%TRACK2 o3 g1\n";
    await setEditorText(source);
    const followed = await page.evaluate((text) => {
      const app = window.pelorundPage;
      const song = app.core.compileSong(text);
      app.follow(song, song.trackAt(text.indexOf('d e')));
      const at = (tick) => {
        app.showPosition(tick);
        return [...document.querySelectorAll('.mml-follow')].map((m) => m.textContent).join('');
      };
      return [0, 47, 48, 72, 95, 96, 150].map(at);
    }, source);
    // Quarter c from 0, eighths d and e from 48 and 72, half f from 96.
    assert.deepEqual(followed, ['c4', 'c4', 'd', 'e', 'e', 'f2', 'f2']);
  });
});

test('the messages sent to a MIDI port are those of the file, at their ticks', async () => {
  const file = join(repoDir, 'examples', 'chiptune-adventure.mml');
  const smf = cliCompile(file).smf;
  // Debian's own python3 reads the file with mido: absolute ticks, channel and system-exclusive messages.
  const reader = `
import sys, mido
out = []
for track in mido.MidiFile(sys.argv[1]).tracks:
    tick = 0
    for message in track:
        tick += message.time
        if not message.is_meta:
            out.append([tick] + message.bytes())
print(sorted(out))`;
  const expected = JSON.parse(execFileSync('/usr/bin/python3', ['-c', reader, join(scratch, 'cli.mid')], { encoding: 'utf8' }));
  const got = await page.evaluate((data) => {
    const messages = window.pelorundPage.midiOut.constructor.messagesOf(new Uint8Array(data));
    return messages.map((m) => [m.tick, ...m.data]).sort((a, b) => {
      for (let i = 0; i < Math.min(a.length, b.length); i++) if (a[i] !== b[i]) return a[i] - b[i];
      return a.length - b.length;
    });
  }, [...smf]);
  assert.ok(expected.length > 100);
  assert.deepEqual(got, expected);
});

describe('sound', () => {
  test('the demo renders sound where its notes sound', async () => {
    const levels = await page.evaluate(async () => {
      const app = window.pelorundPage;
      const { renderSong, kSampleRate } = app.renderer;
      const song = app.core.compileSong(app.text());
      const notes = song.notes();
      const firstMs = song.millisecondsAt(notes[0]);
      const endMs = song.millisecondsAt(song.endTick());
      const samples = await renderSong(song.result().smf);
      song.delete();
      const rms = (fromMs, toMs) => {
        const from = Math.floor((fromMs / 1000) * kSampleRate);
        const to = Math.floor((toMs / 1000) * kSampleRate);
        let sum = 0;
        for (let i = from; i < to; i++) sum += samples[0][i] ** 2 + samples[1][i] ** 2;
        return Math.sqrt(sum / Math.max(1, 2 * (to - from)));
      };
      return { notes: rms(firstMs + 50, firstMs + 550), late: rms(endMs + 1500, endMs + 1900) };
    });
    assert.ok(levels.notes > 0.005, JSON.stringify(levels));
    assert.ok(levels.late < levels.notes / 100, JSON.stringify(levels));
  });

  test('play sounds through the AudioWorklet and stop silences it', async () => {
    await page.evaluate(() => window.pelorundPage.openExample('demo.mml'));
    await page.click('#play');
    await page.waitForFunction(() => window.pelorundPage.player.level() > 0.005, null, { timeout: 15_000, polling: 50 });
    assert.ok(await page.evaluate(() => window.pelorundPage.player.playing));
    await page.click('#stop');
    await page.waitForFunction(() => window.pelorundPage.player.level() < 1e-4, null, { timeout: 5_000, polling: 50 });
    assert.equal(await page.evaluate(() => window.pelorundPage.player.playing), false);
  });

  test('play from the caret starts at the command under it', async () => {
    await page.evaluate(() => window.pelorundPage.openExample('demo.mml'));
    const expected = await page.evaluate(() => {
      const app = window.pelorundPage;
      const caret = app.text().indexOf('a4 g f e4 d4'); // the fifth bar of the melody
      app.view.dispatch({ selection: { anchor: caret } });
      const song = app.core.compileSong(app.text());
      const tick = song.tickAt(caret);
      song.delete();
      return tick;
    });
    assert.equal(expected, 4 * 192);
    await page.click('#play-caret');
    await page.waitForFunction(() => window.pelorundPage.player.level() > 0.005, null, { timeout: 15_000, polling: 50 });
    const tick = await page.evaluate(() => window.pelorundPage.player.tick());
    await page.click('#stop');
    assert.ok(tick >= expected, `playing at tick ${tick}`);
  });
});

describe('importing a MIDI file', () => {
  test('a file that is no SMF is refused with the reason, as by the CLI', async () => {
    const file = join(scratch, 'not-midi.mid');
    writeFileSync(file, 'RIFF....WAVEfmt ');
    const cliRun = spawnSync(cli, ['import', file, '-o', '-'], { encoding: 'utf8' });
    assert.equal(cliRun.status, 2);
    const thrown = await page.evaluate(() => {
      try {
        window.pelorund.importSmf(new TextEncoder().encode('RIFF....WAVEfmt '));
        return null;
      } catch (error) {
        return error.message;
      }
    });
    assert.ok(thrown, 'no error was thrown');
    assert.ok(cliRun.stderr.includes(thrown), `CLI: ${cliRun.stderr} page: ${thrown}`);
  });

  const corpus = join(repoDir, '..', 'shared', 'corpus', 'midi');
  const files = ['mma-twinkle-lyrics.mid', 'mma-tempo.mid', 'csound-polyaft.mid'];
  const optionSets = [
    [{}, []],
    [{ bend: true, mixVolume: true, directVelocity: true, reverseOctave: true },
      ['--bend', '--mix-volume', '--direct-velocity', '--reverse-octave']],
  ];
  for (const name of files) {
    test(`${name} opens as the text pelorund-cli import writes`, { skip: !existsSync(corpus) && `no corpus at ${corpus}` }, async () => {
      const bytes = readFileSync(join(corpus, name));
      for (const [options, flags] of optionSets) {
        const expected = execFileSync(cli, ['import', join(corpus, name), '-o', '-', ...flags]);
        const expectedText = execFileSync('iconv', ['-f', 'CP932', '-t', 'UTF-8'], { input: expected }).toString('utf8');
        const got = await page.evaluate(([data, opts]) => window.pelorund.importSmf(new Uint8Array(data), opts), [[...bytes], options]);
        assert.equal(got, expectedText, `${name} ${flags.join(' ')}`);
      }
    });
  }
});

describe('files', () => {
  // Opened through the file chooser and saved with the page's own button: the same bytes come back.
  const documents = [
    ['a Shift-JIS example with CR LF', () => readFileSync(join(repoDir, 'examples', 'demo.mml')), 'シフトJIS'],
    ['UTF-8 with LF', () => Buffer.from("%track1 o4 c d e 'ドレミ\n", 'utf8'), 'UTF-8'],
    ['UTF-8 with a byte order mark', () => Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from("c d e '♪\r\n", 'utf8')]), 'UTF-8 BOM付き'],
  ];
  for (const [what, bytes, encodingName] of documents) {
    test(`${what} is saved as it was read`, async () => {
      const file = join(scratch, 'song.mml');
      writeFileSync(file, bytes());
      await page.setInputFiles('#file-input', file);
      await page.waitForFunction((name) => document.getElementById('status-encoding').textContent === name, encodingName);
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
      assert.equal(download.suggestedFilename(), 'song.mml');
      assert.deepEqual(readFileSync(await download.path()), bytes());
    });
  }

  test('the SMF and WAV downloads of the demo', async () => {
    await page.evaluate(() => window.pelorundPage.openExample('demo.mml'));
    const [smf] = await Promise.all([page.waitForEvent('download'), page.click('#download-smf')]);
    assert.equal(smf.suggestedFilename(), 'demo.mid');
    assert.deepEqual(readFileSync(await smf.path()), cliCompile(join(repoDir, 'examples', 'demo.mml')).smf);

    const [wav] = await Promise.all([page.waitForEvent('download', { timeout: 60_000 }), page.click('#download-wav')]);
    assert.equal(wav.suggestedFilename(), 'demo.wav');
    const bytes = readFileSync(await wav.path());
    assert.equal(bytes.toString('latin1', 0, 4), 'RIFF');
    assert.equal(bytes.toString('latin1', 8, 16), 'WAVEfmt ');
    assert.equal(bytes.readUInt32LE(24), 44100);
    const seconds = bytes.readUInt32LE(40) / 4 / 44100;
    // The song lasts 16 s (8 bars at 120); the file adds two seconds for the release.
    assert.ok(seconds > 16 && seconds < 23, `${seconds} s`);
  });

  test('a character Shift-JIS cannot hold is named by its place and nothing is saved', async () => {
    await setEditorText('c d\ne 🎵 f');
    await page.selectOption('#save-encoding', 'cp932');
    let downloaded = false;
    page.once('download', () => (downloaded = true));
    await page.click('#save');
    assert.equal(await page.textContent('#status-message'), 'シフトJISで表せない文字があります: 2 行 3 桁');
    assert.equal(downloaded, false);
  });
});

test('the page opens without a network once it was loaded', async () => {
  const offline = await browser.context.newPage();
  await offline.goto(server.url);
  await offline.evaluate(() => navigator.serviceWorker.ready);
  await browser.context.setOffline(true);
  try {
    await offline.reload();
    await offline.waitForSelector('body[data-ready="true"]', { state: 'attached', timeout: 30_000 });
    assert.equal(await offline.evaluate(() => window.pelorund.compile('c d e').ok), true);
  } finally {
    await browser.context.setOffline(false);
    await offline.close();
  }
});

test('the page with the demo, as a picture', async () => {
  mkdirSync(outputDir, { recursive: true });
  await page.evaluate(() => window.pelorundPage.openExample('demo.mml'));
  await page.click('#roll-toggle');
  await page.waitForFunction(() => window.pelorundPage.lastCheck?.state === 'ok');
  // As while playing: the melody's command at the middle of the fifth bar is highlighted.
  await page.evaluate(() => {
    const app = window.pelorundPage;
    const song = app.core.compileSong(app.text());
    app.follow(song, song.trackAt(app.text().indexOf('a4 g f e4 d4')));
    app.showPosition(4 * 192 + 72);
  });
  const file = join(outputDir, 'page.png');
  await page.screenshot({ path: file });
  console.log(`# screenshot: ${file}`);
  assert.deepEqual(problems, []);
});
