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

// Every job ends with a flush, a gamemap job or a run that failed before
// any text too: a batch with nothing in it would be an empty message to the
// page, and one more piece of the Blob.
const kBatch = 1024 * 1024;
const flushRows = [
  { shows: 'a flush with nothing written', writes: [], flushes: 1 },
  { shows: 'flushes one after another', writes: [1000], flushes: 3 },
  { shows: 'writes of nothing', writes: [0, 0, 500, 0], flushes: 2 },
  { shows: 'only a write of nothing', writes: [0], flushes: 1 },
  { shows: 'a write of nothing after a full batch', writes: [kBatch, 0], flushes: 1 },
  { shows: 'writes that fill one batch exactly', writes: [kBatch / 2, kBatch / 2], flushes: 2 },
  { shows: 'writes that fill two batches exactly', writes: [65536, kBatch - 65536, kBatch], flushes: 1 },
];

for (const row of flushRows) {
  test(`no empty batch: ${row.shows}`, () => {
    posted.length = 0;
    while (spareBuffers.take()) {}
    const total = row.writes.reduce((sum, size) => sum + size, 0);
    const text = randomBytes(total);
    const batch = new TextBatch();
    let at = 0;
    for (const size of row.writes) {
      batch.add(new Uint8Array(text.subarray(at, at + size)));
      at += size;
    }
    for (let k = 0; k < row.flushes; ++k) batch.flush();
    assert.deepEqual(posted.map((bytes) => bytes.length).filter((length) => length === 0), []);
    assert.equal(posted.length, Math.ceil(total / kBatch));
    assert.deepEqual(Buffer.concat(posted), text);
  });
}
