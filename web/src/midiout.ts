// Playing to a MIDI port through Web MIDI, where the browser offers one. The song's file is read
// into timed messages here; their times come from the core's song (its tempo rules).
import type { Song } from './core';

interface TimedMessage { tick: number; data: number[] }

/// The channel and system-exclusive messages of an SMF, in tick order (meta events are left out).
export function smfMessages(smf: Uint8Array): TimedMessage[] {
  const messages: TimedMessage[] = [];
  const view = new DataView(smf.buffer, smf.byteOffset, smf.byteLength);
  let at = 14;
  while (at + 8 <= smf.length) {
    const length = view.getUint32(at + 4);
    const end = Math.min(smf.length, at + 8 + length);
    let p = at + 8;
    let tick = 0;
    let running = 0;
    const varLen = () => {
      let value = 0;
      for (let i = 0; i < 4 && p < end; i++) {
        const byte = smf[p++];
        value = value * 128 + (byte & 0x7f);
        if (byte < 0x80) break;
      }
      return value;
    };
    while (p < end) {
      tick += varLen();
      let status = smf[p];
      if (status >= 0x80) p++;
      else status = running;
      if (status === 0xff) {
        p++; // type
        const size = varLen(); // read before p is added to: varLen moves p
        p += size;
      } else if (status === 0xf0 || status === 0xf7) {
        const size = varLen();
        messages.push({ tick, data: [0xf0, ...smf.subarray(p, p + size)].slice(status === 0xf7 ? 1 : 0) });
        p += size;
      } else if (status >= 0x80) {
        running = status;
        const size = (status & 0xe0) === 0xc0 ? 1 : 2;
        messages.push({ tick, data: [status, ...smf.subarray(p, p + size)] });
        p += size;
      } else {
        break; // no running status to go on with: the rest of the track is unreadable
      }
    }
    at = end;
  }
  return messages.sort((a, b) => a.tick - b.tick);
}

export class MidiOut {
  static readonly messagesOf = smfMessages;
  private access?: MIDIAccess;
  private select?: HTMLSelectElement;
  private timer = 0;
  private startTime = 0;
  private startMs = 0;
  private song?: Song;
  private fromTick = 0;
  playing = false;

  async listPorts(select: HTMLSelectElement): Promise<void> {
    this.select = select;
    if (!navigator.requestMIDIAccess) return;
    try {
      this.access = await navigator.requestMIDIAccess({ sysex: true });
    } catch {
      return;
    }
    for (const output of this.access.outputs.values()) select.append(new Option(output.name ?? output.id, output.id));
  }

  selected(): MIDIOutput | undefined {
    const id = this.select?.value;
    return id ? this.access?.outputs.get(id) : undefined;
  }

  play(smf: Uint8Array, song: Song, fromTick: number): void {
    const output = this.selected();
    if (!output) return;
    this.stop();
    const messages = smfMessages(smf).filter((m) => m.tick >= fromTick || (m.data[0] & 0xf0) !== 0x90);
    this.song = song;
    this.fromTick = fromTick;
    this.startMs = song.millisecondsAt(fromTick);
    this.startTime = performance.now() + 100;
    this.playing = true;
    let next = 0;
    const ahead = () => {
      // Messages for the next half second go out with their timestamps; the port keeps the time.
      const horizon = performance.now() + 500;
      while (next < messages.length) {
        const message = messages[next];
        const when = message.tick < fromTick ? this.startTime : this.startTime + song.millisecondsAt(message.tick) - this.startMs;
        if (when > horizon) break;
        output.send(message.data, when);
        next++;
      }
      if (next >= messages.length && performance.now() > this.startTime + song.millisecondsAt(song.endTick()) - this.startMs) {
        this.playing = false;
        window.clearInterval(this.timer);
      }
    };
    ahead();
    this.timer = window.setInterval(ahead, 100);
  }

  stop(): void {
    window.clearInterval(this.timer);
    const output = this.selected();
    if (this.playing && output) {
      (output as MIDIOutput & { clear?: () => void }).clear?.();
      for (let channel = 0; channel < 16; channel++) output.send([0xb0 | channel, 120, 0]); // all sound off
    }
    this.playing = false;
  }

  /// The tick playing now, from the time passed (the nearest tick the tempo map allows).
  tick(): number {
    if (!this.song) return 0;
    const ms = this.startMs + performance.now() - this.startTime;
    let low = this.fromTick;
    let high = this.song.endTick();
    while (low < high) {
      const mid = Math.ceil((low + high) / 2);
      if (this.song.millisecondsAt(mid) <= ms) low = mid;
      else high = mid - 1;
    }
    return low;
  }
}
