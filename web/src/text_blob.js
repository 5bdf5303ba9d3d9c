// Gathers the database text as the worker hands it over: the first bytes
// for the page to show at once, the whole as a Blob. Chunks are folded into
// the Blob as they mount up, so the browser may keep the text out of memory.

const kHeadBytes = 64 * 1024;
const kFoldBytes = 16 * 1024 * 1024;

export class TextBlob {
  constructor() {
    this.blob = new Blob([]);
    this.pending = [];
    this.pendingBytes = 0;
    this.head = [];
    this.headBytes = 0;
    this.size = 0;
  }

  add(chunk) {
    this.size += chunk.length;
    if (this.headBytes < kHeadBytes) {
      const part = chunk.subarray(0, kHeadBytes - this.headBytes);
      this.head.push(part);
      this.headBytes += part.length;
    }
    this.pending.push(chunk);
    this.pendingBytes += chunk.length;
    if (this.pendingBytes >= kFoldBytes) this.fold();
  }

  fold() {
    this.blob = new Blob([this.blob, ...this.pending]);
    this.pending = [];
    this.pendingBytes = 0;
  }

  whole() {
    this.fold();
    return this.blob;
  }

  // The first bytes, at hand: read back from a Blob they would wait behind
  // the whole text's way into it.
  firstBytes() {
    const bytes = new Uint8Array(this.headBytes);
    let at = 0;
    for (const part of this.head) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }
}
