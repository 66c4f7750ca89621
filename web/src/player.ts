// Playing a compiled song: FluidSynth (js-synthesizer) with the General MIDI SoundFont, live in an
// AudioWorklet, or offline on this thread for a WAV file.
import { AudioWorkletNodeSynthesizer, Synthesizer } from 'js-synthesizer';
import fluidUrl from 'js-synthesizer/externals/libfluidsynth-2.4.6.js?url';
import workletUrl from 'js-synthesizer/dist/js-synthesizer.worklet.min.js?url';

const soundFontUrl = `${import.meta.env.BASE_URL}TimGM6mb.sf2`;
let soundFont: Promise<ArrayBuffer> | undefined;

function loadSoundFont(): Promise<ArrayBuffer> {
  soundFont ??= fetch(soundFontUrl).then((response) => {
    if (!response.ok) throw new Error(`${soundFontUrl}: ${response.status}`);
    return response.arrayBuffer();
  });
  return soundFont;
}

/// The live player. One AudioContext and synthesizer serve every play.
export class Player {
  private context?: AudioContext;
  private synth?: AudioWorkletNodeSynthesizer;
  private starting?: Promise<AudioWorkletNodeSynthesizer>;
  /// Taps the synthesizer's output (for the level meter and the tests).
  analyser?: AnalyserNode;
  playing = false;

  private async start(): Promise<AudioWorkletNodeSynthesizer> {
    const context = new AudioContext();
    await context.audioWorklet.addModule(fluidUrl);
    await context.audioWorklet.addModule(workletUrl);
    const synth = new AudioWorkletNodeSynthesizer();
    synth.init(context.sampleRate);
    const node = synth.createAudioNode(context);
    this.analyser = context.createAnalyser();
    this.analyser.fftSize = 2048;
    node.connect(this.analyser);
    this.analyser.connect(context.destination);
    await synth.loadSFont((await loadSoundFont()).slice(0));
    this.context = context;
    this.synth = synth;
    return synth;
  }

  /// Plays `smf` from `fromTick`; resolves when it started.
  async play(smf: Uint8Array, fromTick = 0): Promise<void> {
    this.starting ??= this.start();
    const synth = await this.starting;
    await this.context!.resume();
    this.stop();
    await synth.resetPlayer();
    await synth.addSMFDataToPlayer(smf.slice().buffer);
    if (fromTick > 0) synth.seekPlayer(fromTick);
    await synth.playPlayer();
    this.playing = true;
    synth.waitForPlayerStopped().then(() => {
      this.playing = false;
    });
  }

  /// Stops the song and every sounding note at once.
  stop(): void {
    if (!this.synth) return;
    this.synth.stopPlayer();
    this.synth.midiAllSoundsOff();
    this.playing = false;
  }

  /// The tick the song has reached.
  async tick(): Promise<number> {
    return this.synth ? this.synth.retrievePlayerCurrentTick() : 0;
  }

  /// Root mean square of the output just now.
  level(): number {
    if (!this.analyser) return 0;
    const samples = new Float32Array(this.analyser.fftSize);
    this.analyser.getFloatTimeDomainData(samples);
    let sum = 0;
    for (const sample of samples) sum += sample * sample;
    return Math.sqrt(sum / samples.length);
  }
}

let fluidLoaded: Promise<void> | undefined;

/// FluidSynth on this thread, for rendering offline.
function loadFluidSynth(): Promise<void> {
  fluidLoaded ??= new Promise<void>((resolve, reject) => {
    const script = document.createElement('script');
    script.src = fluidUrl;
    script.onload = () => resolve();
    script.onerror = () => reject(new Error(`${fluidUrl} did not load`));
    document.head.append(script);
  }).then(() => Synthesizer.waitForWasmInitialized());
  return fluidLoaded;
}

export const kSampleRate = 44100;

/// Renders `smf` to two channels of samples, faster than real time, with a tail for the release.
export async function renderSong(smf: Uint8Array, onProgress?: (tick: number) => void): Promise<Float32Array[]> {
  await loadFluidSynth();
  const synth = new Synthesizer();
  synth.init(kSampleRate);
  try {
    await synth.loadSFont((await loadSoundFont()).slice(0));
    await synth.addSMFDataToPlayer(smf.slice().buffer);
    await synth.playPlayer();
    const block = 4096;
    const chunks: Float32Array[][] = [];
    const tailBlocks = Math.ceil((2 * kSampleRate) / block);
    let tail = 0;
    while (tail < tailBlocks) {
      const chunk = [new Float32Array(block), new Float32Array(block)];
      synth.render(chunk);
      chunks.push(chunk);
      if (!synth.isPlayerPlaying()) tail++;
      if (chunks.length % 64 === 0) {
        onProgress?.(await synth.retrievePlayerCurrentTick());
        await new Promise((resolve) => setTimeout(resolve, 0)); // let the page draw
      }
    }
    const joined = [new Float32Array(chunks.length * block), new Float32Array(chunks.length * block)];
    chunks.forEach((chunk, i) => {
      joined[0].set(chunk[0], i * block);
      joined[1].set(chunk[1], i * block);
    });
    return joined;
  } finally {
    synth.close();
  }
}

/// 16-bit stereo PCM WAV file of the samples.
export function wavFile(channels: Float32Array[], sampleRate = kSampleRate): Uint8Array {
  const frames = channels[0].length;
  const bytes = new Uint8Array(44 + frames * 4);
  const view = new DataView(bytes.buffer);
  const ascii = (offset: number, text: string) => [...text].forEach((c, i) => view.setUint8(offset + i, c.charCodeAt(0)));
  ascii(0, 'RIFF');
  view.setUint32(4, 36 + frames * 4, true);
  ascii(8, 'WAVEfmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 2, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 4, true);
  view.setUint16(32, 4, true);
  view.setUint16(34, 16, true);
  ascii(36, 'data');
  view.setUint32(40, frames * 4, true);
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < 2; c++) {
      const sample = Math.max(-1, Math.min(1, channels[c][i]));
      view.setInt16(44 + i * 4 + c * 2, Math.round(sample * 32767), true);
    }
  }
  return bytes;
}
