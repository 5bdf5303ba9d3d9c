// The text's way to the page without a browser: the module's writes (views
// that are valid only during the call) batched, spare memory reused, and the
// batches handed over in order, byte for byte.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';

const posted = [];
globalThis.self = { postMessage: (message) => posted.push(message.bytes) };
const { TextBatch } = await import('../src/worker/text_batch.js');
const { spareBuffers } = await import('../src/worker/spare_buffers.js');

const rows = [
  { shows: 'writes of 64 KiB into fresh batches', spares: [], writes: 40, size: 65536 },
  { shows: 'writes that do not divide a batch', spares: [], writes: 50, size: 100000 },
  { shows: 'spare slices taken as batches, then fresh ones', spares: [8 << 20, 3 << 20], writes: 300, size: 65536 },
  { shows: 'a spare smaller than one write', spares: [1000], writes: 3, size: 65536 },
];

for (const row of rows) {
  test(row.shows, () => {
    posted.length = 0;
    while (spareBuffers.take()) {}
    for (const size of row.spares) spareBuffers.give(new ArrayBuffer(size));
    const text = randomBytes(row.writes * row.size);
    // The module lends one buffer of its memory for every write.
    const lent = new Uint8Array(row.size);
    const batch = new TextBatch();
    for (let at = 0; at < text.length; at += row.size) {
      lent.set(text.subarray(at, at + row.size));
      batch.add(lent);
      lent.fill(0);
    }
    batch.flush();
    assert.deepEqual(Buffer.concat(posted), text);
    assert.equal(spareBuffers.take(), null, 'every spare was used');
  });
}
