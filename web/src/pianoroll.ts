// The piano roll: every note of the compiled song on a time line, coloured by channel, with the
// play position. A click on a note reports the source offset of the command that wrote it.
const channelColours = ['#d9534f', '#5b8def', '#3aa655', '#e0a030', '#9b59b6', '#16a0a0', '#c0507a', '#7a8b30',
  '#8e6c3a', '#444444', '#e07050', '#4070c0', '#50a070', '#c08020', '#7050b0', '#308090'];

export class PianoRoll {
  private notes: Float64Array = new Float64Array();
  private endTick = 1;
  private position = -1;

  constructor(private readonly canvas: HTMLCanvasElement, onPick: (offset: number) => void) {
    canvas.addEventListener('click', (event) => {
      const offset = this.noteAt(event.offsetX, event.offsetY);
      if (offset >= 0) onPick(offset);
    });
  }

  show(notes: Float64Array, endTick: number): void {
    this.notes = notes;
    this.endTick = Math.max(1, endTick);
    this.position = -1;
    this.draw();
  }

  setPosition(tick: number): void {
    this.position = tick;
    this.draw();
  }

  private keyRange(): [number, number] {
    let low = 127;
    let high = 0;
    for (let i = 0; i < this.notes.length; i += 7) {
      low = Math.min(low, this.notes[i + 3]);
      high = Math.max(high, this.notes[i + 3]);
    }
    return low > high ? [48, 84] : [low - 2, high + 2];
  }

  private geometry() {
    const [low, high] = this.keyRange();
    const width = this.canvas.clientWidth;
    const height = this.canvas.clientHeight;
    return { low, width, height, x: width / this.endTick, y: height / (high - low + 1) };
  }

  private noteAt(px: number, py: number): number {
    const g = this.geometry();
    for (let i = 0; i < this.notes.length; i += 7) {
      const x0 = this.notes[i] * g.x;
      const x1 = Math.max(x0 + 2, this.notes[i + 1] * g.x);
      const y0 = g.height - (this.notes[i + 3] - g.low + 1) * g.y;
      if (px >= x0 && px <= x1 && py >= y0 && py <= y0 + Math.max(2, g.y)) return this.notes[i + 6];
    }
    return -1;
  }

  draw(): void {
    if (this.canvas.hidden) return;
    const scale = window.devicePixelRatio || 1;
    this.canvas.width = this.canvas.clientWidth * scale;
    this.canvas.height = this.canvas.clientHeight * scale;
    const ctx = this.canvas.getContext('2d')!;
    ctx.setTransform(scale, 0, 0, scale, 0, 0);
    const g = this.geometry();
    ctx.clearRect(0, 0, g.width, g.height);
    for (let key = g.low; key * g.y < g.height + g.low * g.y; key++) {
      if ([1, 3, 6, 8, 10].includes(((key % 12) + 12) % 12)) {
        ctx.fillStyle = '#eef0f4';
        ctx.fillRect(0, g.height - (key - g.low + 1) * g.y, g.width, g.y);
      }
    }
    for (let i = 0; i < this.notes.length; i += 7) {
      ctx.fillStyle = channelColours[this.notes[i + 2] & 15];
      const x0 = this.notes[i] * g.x;
      ctx.fillRect(x0, g.height - (this.notes[i + 3] - g.low + 1) * g.y, Math.max(1.5, (this.notes[i + 1] - this.notes[i]) * g.x), Math.max(1.5, g.y - 0.5));
    }
    if (this.position >= 0) {
      ctx.fillStyle = '#e00000';
      ctx.fillRect(this.position * g.x, 0, 1.5, g.height);
    }
  }
}
