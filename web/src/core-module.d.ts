// The WebAssembly build of the core (web/core/PelorundWeb.cpp); offsets are UTF-16 offsets.
declare module '@core/pelorund-core.mjs' {
  export interface ErrorPlace { row: number; column: number; message: string }
  export interface CompileResult {
    ok: boolean;
    smf: Uint8Array;
    log: string[];
    error: ErrorPlace | null;
    unencodable?: boolean;
  }
  export interface Range { from: number; to: number }
  export interface CheckMark extends Range { message: string; row?: number; column?: number }
  export interface CheckResult {
    state: 'ok' | 'error' | 'unencodable';
    error: CheckMark | null;
    warnings: CheckMark[];
    length: { bars: number; beats: number; seconds: number } | null;
    ms: number;
  }
  export interface Song {
    result(): CompileResult;
    endTick(): number;
    timeBase(): number;
    millisecondsAt(tick: number): number;
    tickAt(position: number): number;
    trackAt(position: number): number;
    spanAt(track: number, tick: number): Range | null;
    /** Seven numbers a note: start, end, channel, key, velocity, track, source offset (-1: none). */
    notes(): Float64Array;
    delete(): void;
  }
  export interface ImportResult { ok: boolean; text: string; problems: string[]; message: string }
  export interface Core {
    compile(text: string): CompileResult;
    compileSong(text: string): Song;
    check(text: string): CheckResult;
    tokenize(line: string, inBrace: boolean): { tokens: Int32Array; inBrace: boolean };
    importSmf(bytes: Uint8Array, bend: boolean, mixVolume: boolean, directVelocity: boolean, reverseOctave: boolean): ImportResult;
    decodeDocument(bytes: Uint8Array): { text: string; encoding: Encoding };
    encodeDocument(text: string, encoding: Encoding): { ok: boolean; bytes?: Uint8Array; row?: number; column?: number };
    version(): string;
  }
  export type Encoding = 'cp932' | 'utf8' | 'utf8bom';
  export default function createPelorundCore(options?: { locateFile?: (path: string) => string }): Promise<Core>;
}
