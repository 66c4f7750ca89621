// Loads the core library (WebAssembly) once per page or worker.
import createPelorundCore, { type Core } from '@core/pelorund-core.mjs';
import wasmUrl from '@core/pelorund-core.wasm?url';

export type * from '@core/pelorund-core.mjs';

let loading: Promise<Core> | undefined;

export function loadCore(): Promise<Core> {
  loading ??= createPelorundCore({ locateFile: () => wasmUrl });
  return loading;
}
