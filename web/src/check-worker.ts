// The check as you type, off the page's thread: compiles each text it is sent (nothing is
// written) and answers with the first error, the warnings and the song's length. A check that a
// newer text overtakes is stopped by the page, which ends this worker and starts another.
import { loadCore } from './core';

export interface CheckRequest { generation: number; text: string }

self.onmessage = async (event: MessageEvent<CheckRequest>) => {
  const core = await loadCore();
  const { generation, text } = event.data;
  const started = performance.now();
  const result = core.check(text);
  self.postMessage({ generation, result, ms: performance.now() - started });
};
