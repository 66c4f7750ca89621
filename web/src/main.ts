// The page: the editor, the check as you type, playing with the music followed in the text, files
// in and out, the piano roll, and window.pelorund for automation.
import './style.css';
import { EditorView, keymap } from '@codemirror/view';
import { loadCore, type CheckResult, type CompileResult, type Core, type Encoding, type Song } from './core';
import { createEditor, setFollow, setMarks, setText } from './editor';
import { PianoRoll } from './pianoroll';
import { Player, kSampleRate, renderSong, wavFile } from './player';
import { MidiOut } from './midiout';
import { T } from './texts';

const $ = <E extends HTMLElement>(id: string) => document.getElementById(id) as E;

export interface ImportOptions { bend?: boolean; mixVolume?: boolean; directVelocity?: boolean; reverseOctave?: boolean }

/// The automation API (documented in the README).
export interface PelorundApi {
  compile(text: string): { ok: boolean; smf: Uint8Array; log: string[]; error: { row: number; column: number; message: string } | null };
  importSmf(bytes: Uint8Array, options?: ImportOptions): string;
  version: string;
}

declare global {
  interface Window {
    pelorund: PelorundApi;
    pelorundPage: Page;
  }
}

/// Where a document came from and how it goes back: its encoding and line ends, kept as read.
interface DocumentInfo { name: string; encoding: Encoding; lineEnd: string }

class Page {
  readonly view: EditorView;
  readonly player = new Player();
  readonly midiOut = new MidiOut();
  readonly roll: PianoRoll;
  /// Offline rendering, for the WAV file and the tests.
  readonly renderer = { renderSong, kSampleRate };
  document: DocumentInfo = { name: 'untitled.mml', encoding: 'cp932', lineEnd: '\r\n' };
  lastCheck: CheckResult | null = null;
  /// The song being played and the track whose commands the highlight follows.
  private song: Song | null = null;
  private followTrack = -1;
  private followTimer = 0;
  // The check as you type: one request at a time, the newest text only.
  readonly createCheckWorker = () => new Worker(new URL('./check-worker.ts', import.meta.url), { type: 'module' });
  private worker = this.startCheckWorker();
  private checkTimer = 0;
  private checkGeneration = 0;
  private checkBusy = false;
  /// performance.now() when the last check's answer was shown.
  checkShownAt = 0;

  constructor(readonly core: Core) {
    const keys = keymap.of([
      { key: 'Mod-p', run: () => (this.play(false), true) },
      { key: 'Mod-Shift-p', run: () => (this.play(true), true) },
      { key: 'Mod-e', run: () => (this.stop(), true) },
      { key: 'Mod-s', run: () => (this.save(), true) },
      { key: 'Mod-o', run: () => ($('file-input').click(), true) },
    ]);
    this.view = createEditor($('editor'), core, () => this.scheduleCheck(), keys);
    this.roll = new PianoRoll($<HTMLCanvasElement>('roll'), (offset) => this.jumpTo(offset));
    this.wire();
  }

  text(): string {
    return this.view.state.doc.toString();
  }

  private status(id: string, text: string, error = false): void {
    const element = $(id);
    element.textContent = text;
    element.classList.toggle('error', error);
  }

  // --- the check as you type ---

  scheduleCheck(): void {
    window.clearTimeout(this.checkTimer);
    this.checkTimer = window.setTimeout(() => this.sendCheck(), 300);
  }

  private sendCheck(): void {
    if (this.checkBusy) {
      // A newer text cancels the check that runs: its worker goes, a fresh one takes the text.
      this.worker.terminate();
      this.worker = this.startCheckWorker();
    }
    this.checkBusy = true;
    this.worker.postMessage({ generation: ++this.checkGeneration, text: this.text() });
  }

  private startCheckWorker(): Worker {
    const worker = this.createCheckWorker();
    worker.onmessage = (event: MessageEvent<{ generation: number; result: CheckResult }>) => this.showCheck(event.data);
    return worker;
  }

  private showCheck({ generation, result }: { generation: number; result: CheckResult }): void {
    if (generation !== this.checkGeneration) return;
    this.checkBusy = false;
    this.lastCheck = result;
    const error = result.state === 'ok' ? null : result.error;
    if (error && result.state === 'unencodable') error.message = T.unencodable(error.row ?? 0, error.column ?? 0);
    this.view.dispatch({ effects: setMarks.of({ error, warnings: result.warnings }) });
    this.status('status-check', error ? error.message : result.warnings.length ? T.warnings(result.warnings.length) : '', !!error);
    if (result.length) this.status('status-length', T.length(result.length.bars, result.length.beats, result.length.seconds));
    this.checkShownAt = performance.now();
  }

  // --- compiling and playing ---

  /// Compiles the text with its source map; shows an error in the text and returns null.
  compileSong(): Song | null {
    const song = this.core.compileSong(this.text());
    const result = song.result();
    if (!result.ok) {
      song.delete();
      this.showCompileError(result);
      return null;
    }
    this.status('status-message', result.smf.length ? T.compiled : T.noEvents);
    return song;
  }

  private showCompileError(result: CompileResult): void {
    const error = result.error!;
    const message = result.unencodable ? T.unencodable(error.row, error.column) : error.message;
    this.status('status-message', message, true);
    // The check marks the command; put the caret on the row and column the compiler names.
    const line = this.view.state.doc.line(Math.min(Math.max(1, error.row), this.view.state.doc.lines));
    this.view.dispatch({ selection: { anchor: Math.min(line.from + error.column, line.to) }, scrollIntoView: true });
    this.view.focus();
  }

  async play(fromCaret: boolean): Promise<void> {
    this.stop();
    const song = this.compileSong();
    if (!song) return;
    const caret = this.view.state.selection.main.head;
    const fromTick = fromCaret ? Math.max(0, song.tickAt(caret)) : 0;
    this.setSong(song);
    this.followTrack = song.trackAt(caret);
    const smf = song.result().smf;
    if (smf.length === 0) return;
    if (this.midiOut.selected()) {
      this.midiOut.play(smf, song, fromTick);
    } else {
      this.status('status-message', T.loadingSoundFont);
      await this.player.play(smf, fromTick);
      this.status('status-message', T.play);
    }
    this.followTimer = window.setInterval(() => this.followPlayer(), 40);
  }

  stop(): void {
    window.clearInterval(this.followTimer);
    this.player.stop();
    this.midiOut.stop();
    this.view.dispatch({ effects: setFollow.of(null) });
  }

  private setSong(song: Song): void {
    this.song?.delete();
    this.song = song;
    this.roll.show(song.notes(), song.endTick());
  }

  private async followPlayer(): Promise<void> {
    const playing = this.midiOut.selected() ? this.midiOut.playing : this.player.playing;
    const tick = this.midiOut.selected() ? this.midiOut.tick() : await this.player.tick();
    this.showPosition(tick);
    if (!playing) this.stop();
  }

  /// Moves the position bar, the piano roll's line and the highlight to `tick` of the song.
  showPosition(tick: number): void {
    if (!this.song) return;
    const end = Math.max(1, this.song.endTick());
    $<HTMLInputElement>('position').value = String(Math.round((1000 * tick) / end));
    const seconds = Math.floor(this.song.millisecondsAt(tick) / 1000);
    $('position-text').textContent = `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
    this.roll.setPosition(tick);
    const span = this.followTrack >= 0 ? this.song.spanAt(this.followTrack, tick) : null;
    this.view.dispatch({ effects: span ? [setFollow.of(span), EditorView.scrollIntoView(span.from, { y: 'nearest' })] : setFollow.of(null) });
  }

  /// Follows `track` from now on without playing (for the piano roll and tests).
  follow(song: Song, track: number): void {
    this.setSong(song);
    this.followTrack = track;
  }

  private jumpTo(offset: number): void {
    this.view.dispatch({ selection: { anchor: Math.min(offset, this.view.state.doc.length) }, scrollIntoView: true });
    this.view.focus();
  }

  // --- files ---

  openText(text: string, info: DocumentInfo): void {
    this.stop();
    this.document = info;
    setText(this.view, text.replace(/\r\n?/g, '\n'));
    $<HTMLSelectElement>('save-encoding').value = info.encoding;
    this.status('status-encoding', T.encodingName[info.encoding]);
    this.status('status-message', info.name);
    this.scheduleCheck();
  }

  openDocument(bytes: Uint8Array, name: string): void {
    const { text, encoding } = this.core.decodeDocument(bytes);
    const lineEnd = /\r\n/.test(text) || !/\n/.test(text) ? '\r\n' : '\n';
    this.openText(text, { name, encoding, lineEnd });
  }

  async openFile(file: File): Promise<void> {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (/\.midi?$/i.test(file.name) || (bytes[0] === 0x4d && bytes[1] === 0x54 && bytes[2] === 0x68 && bytes[3] === 0x64)) {
      const options = await this.askImportOptions();
      if (!options) return;
      const result = this.core.importSmf(bytes, !!options.bend, !!options.mixVolume, !!options.directVelocity, !!options.reverseOctave);
      if (!result.ok) {
        this.status('status-message', T.cannotImport + result.message, true);
        return;
      }
      this.openText(result.text, { name: file.name.replace(/\.midi?$/i, '.mml'), encoding: 'cp932', lineEnd: '\r\n' });
      if (result.problems.length) this.status('status-message', result.problems.join(' / '), true);
      return;
    }
    this.openDocument(bytes, file.name);
  }

  private askImportOptions(): Promise<ImportOptions | null> {
    const dialog = $<HTMLDialogElement>('import-dialog');
    return new Promise((resolve) => {
      dialog.onclose = () => {
        if (dialog.returnValue !== 'ok') return resolve(null);
        const form = dialog.querySelector('form')!;
        const checked = (name: string) => (form.elements.namedItem(name) as HTMLInputElement).checked;
        resolve({ bend: checked('bend'), mixVolume: checked('mixVolume'), directVelocity: checked('directVelocity'), reverseOctave: checked('reverseOctave') });
      };
      dialog.showModal();
    });
  }

  save(): void {
    const encoding = $<HTMLSelectElement>('save-encoding').value as Encoding;
    const text = this.text().replace(/\n/g, this.document.lineEnd);
    const encoded = this.core.encodeDocument(text, encoding);
    if (!encoded.ok) {
      this.status('status-message', T.unencodable(encoded.row!, encoded.column!), true);
      return;
    }
    this.document.encoding = encoding;
    this.status('status-encoding', T.encodingName[encoding]);
    download(encoded.bytes!, this.document.name, 'text/plain');
  }

  downloadSmf(): void {
    const song = this.compileSong();
    if (!song) return;
    const smf = song.result().smf;
    song.delete();
    if (smf.length) download(smf, this.document.name.replace(/\.[^.]*$/, '') + '.mid', 'audio/midi');
  }

  async downloadWav(): Promise<void> {
    const song = this.compileSong();
    if (!song) return;
    const smf = song.result().smf;
    const end = song.endTick();
    song.delete();
    if (!smf.length) return;
    const button = $<HTMLButtonElement>('download-wav');
    button.disabled = true;
    try {
      const samples = await renderSong(smf, (tick) => this.status('status-message', `${T.rendering} ${Math.min(100, Math.round((100 * tick) / Math.max(1, end)))}%`));
      download(wavFile(samples), this.document.name.replace(/\.[^.]*$/, '') + '.wav', 'audio/wav');
      this.status('status-message', '');
    } finally {
      button.disabled = false;
    }
  }

  async openExample(name: string): Promise<void> {
    const response = await fetch(`examples/${name}`);
    this.openDocument(new Uint8Array(await response.arrayBuffer()), name);
  }

  private wire(): void {
    $('open').onclick = () => $('file-input').click();
    $('import').onclick = () => $('file-input').click();
    $<HTMLInputElement>('file-input').onchange = async (event) => {
      const input = event.target as HTMLInputElement;
      if (input.files?.[0]) await this.openFile(input.files[0]);
      input.value = '';
    };
    $('save').onclick = () => this.save();
    $('play').onclick = () => this.play(false);
    $('play-caret').onclick = () => this.play(true);
    $('stop').onclick = () => this.stop();
    $('download-smf').onclick = () => this.downloadSmf();
    $('download-wav').onclick = () => this.downloadWav();
    $('roll-toggle').onclick = () => {
      const canvas = $<HTMLCanvasElement>('roll');
      canvas.hidden = !canvas.hidden;
      if (!canvas.hidden && !this.song) {
        const song = this.compileSong();
        if (song) this.setSong(song);
      }
      this.roll.draw();
    };
    $<HTMLInputElement>('position').onchange = (event) => {
      const song = this.song;
      if (!song) return;
      const tick = Math.round((Number((event.target as HTMLInputElement).value) / 1000) * song.endTick());
      if (this.player.playing) void this.player.play(song.result().smf, tick);
    };
    const examples = $<HTMLSelectElement>('examples');
    examples.onchange = () => {
      if (examples.value) void this.openExample(examples.value);
      examples.value = '';
    };
    void this.midiOut.listPorts($<HTMLSelectElement>('midi-out'));
  }

  async loadExampleList(): Promise<string[]> {
    const names: string[] = await (await fetch('examples/index.json')).json();
    const examples = $<HTMLSelectElement>('examples');
    for (const name of names) examples.append(new Option(name, name));
    return names;
  }
}

function download(bytes: Uint8Array, name: string, type: string): void {
  const url = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

async function main(): Promise<void> {
  const core = await loadCore();
  window.pelorund = {
    compile: (text) => {
      const { ok, smf, log, error } = core.compile(text);
      return { ok, smf, log, error };
    },
    importSmf: (bytes, options = {}) => {
      const result = core.importSmf(bytes, !!options.bend, !!options.mixVolume, !!options.directVelocity, !!options.reverseOctave);
      if (!result.ok) throw new Error(result.message);
      return result.text;
    },
    version: core.version(),
  };
  const page = new Page(core);
  window.pelorundPage = page;
  const names = await page.loadExampleList();
  if (names.includes('demo.mml')) await page.openExample('demo.mml');
  // The demo compiled once at start: the piano roll has a song, and the status says it compiled.
  const song = page.compileSong();
  if (song) page.follow(song, 0);
  document.body.dataset.ready = 'true';

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(() => undefined);
  }
}

main().catch((error: Error) => console.error(`${error.message}\n${error.stack}`));
