// The database text on its way to the page: the module's 64 KiB writes
// copied into batches, each handed over (not copied) when full, so the page
// gathers a few hundred pieces rather than thousands. A batch is a spare
// slice when there is one, else 1 MiB of fresh memory.

import { spareBuffers } from './spare_buffers.js';

const kBatchBytes = 1024 * 1024;

export class TextBatch {
  constructor() {
    this.buffer = null;
    this.used = 0;
  }

  // bytes: a view that is valid only during the call.
  add(bytes) {
    for (let at = 0; at < bytes.length;) {
      if (!this.buffer) this.buffer = new Uint8Array(spareBuffers.take() || new ArrayBuffer(kBatchBytes));
      const part = Math.min(bytes.length - at, this.buffer.length - this.used);
      this.buffer.set(bytes.subarray(at, at + part), this.used);
      this.used += part;
      at += part;
      if (this.used === this.buffer.length) this.flush();
    }
  }

  flush() {
    if (this.used === 0) return;
    const bytes = this.buffer.subarray(0, this.used);
    self.postMessage({ type: 'text', bytes }, [bytes.buffer]);
    this.buffer = null;
    this.used = 0;
  }
}
