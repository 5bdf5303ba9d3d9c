// The page's inflater without a browser: raw deflate from node's zlib
// inflated through the calls the archive reader makes, with input offered
// and room given in pieces of every size, against the bytes deflated; the
// bytes after the stream left untaken; damage named.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deflateRawSync, constants } from 'node:zlib';
import { Inflate } from 'fflate';
import { PieceInflater, State } from '../src/worker/piece_inflater.js';

// Bytes that deflate into blocks of each kind: text that repeats (codes
// of its own), noise (stored blocks) and long runs (distances far back).
function content(size, seed) {
  const bytes = Buffer.alloc(size);
  let s = seed;
  for (let i = 0; i < size; ++i) {
    s = (s * 1103515245 + 12345) >>> 0;
    const part = Math.floor(i / 50000) % 3;
    bytes[i] = part === 0 ? 'the lighthouse keeper '.charCodeAt(i % 22) ^ (s >>> 30) : part === 1 ? s >>> 24 : 7;
  }
  return bytes;
}

// The archive reader's loop (data_pump.cpp): input offered as it is held,
// up to `offer` bytes, output into `room`; what was not taken is offered
// again. {out, used, state}.
function inflateAll(data, offer, room) {
  const inflater = new PieceInflater(Inflate);
  const parts = [];
  let at = 0;
  const output = new Uint8Array(room);
  for (;;) {
    const step = inflater.inflate(data.subarray(at, at + offer), output);
    at += step.used;
    parts.push(Buffer.from(output.subarray(0, step.made)));
    if (step.made > 0) continue;
    if (step.state !== State.going || step.used === 0) return { out: Buffer.concat(parts), used: at, state: step.state };
  }
}

const rows = [
  { shows: 'one byte offered at a time', size: 20000, level: 6, offer: 1, room: 65536 },
  { shows: 'pieces that split codes and headers', size: 160000, level: 9, offer: 7, room: 1000 },
  { shows: 'pieces as the reader holds them', size: 400000, level: 6, offer: 1 << 20, room: 65536 },
  { shows: 'stored blocks only', size: 150000, level: 0, offer: 4096, room: 65536 },
  { shows: 'a room of one byte', size: 3000, level: 1, offer: 100, room: 1 },
  { shows: 'an empty stream', size: 0, level: 6, offer: 10, room: 10 },
];

for (const row of rows) {
  test(`${row.shows}: the bytes deflated, the stream's bytes taken and no more`, () => {
    const plain = content(row.size, row.size + 1);
    const deflated = deflateRawSync(plain, { level: row.level, strategy: constants.Z_DEFAULT_STRATEGY });
    // What follows the stream, as a gzip trailer or the next zip header does.
    const after = Buffer.from('PK\x03\x04 and the rest');
    const result = inflateAll(Buffer.concat([deflated, after]), row.offer, row.room);
    assert.equal(result.state, State.ended);
    assert.ok(result.out.equals(plain), 'the bytes deflated');
    assert.equal(result.used, deflated.length);
  });
}

test('a run of zeros a thousand times its size: its output handed on a room at a time', () => {
  const plain = Buffer.alloc(64 << 20);
  const deflated = deflateRawSync(plain, { level: 9 });
  const result = inflateAll(deflated, 1 << 20, 65536);
  assert.equal(result.state, State.ended);
  assert.equal(result.out.length, plain.length);
  assert.ok(result.out.every((byte) => byte === 0));
});

test('a stream cut short goes on, taking all it is given, and ends on no more input', () => {
  const deflated = deflateRawSync(content(100000, 3));
  const result = inflateAll(deflated.subarray(0, deflated.length - 100), 5000, 65536);
  assert.equal(result.state, State.going);
  assert.equal(result.used, deflated.length - 100);
});

// A block of the reserved type 3 after 30000 bytes' blocks, flushed to a
// byte's end: every byte before it is inflated, in pieces of any size.
for (const offer of [1, 1000, 1 << 20]) {
  test(`data that cannot be inflated is damaged, all that came before it handed on (pieces of ${offer})`, () => {
    const plain = content(60000, 5);
    const damaged = Buffer.concat([deflateRawSync(plain.subarray(0, 30000), { level: 9, finishFlush: constants.Z_SYNC_FLUSH }),
      Buffer.from([0x07, 0xff, 0xff]), deflateRawSync(plain.subarray(30000))]);
    const result = inflateAll(damaged, offer, 65536);
    assert.equal(result.state, State.damaged);
    assert.ok(result.out.equals(plain.subarray(0, 30000)));
    // Taken up to the byte of the block's type, where zlib stops too.
    assert.equal(result.used, damaged.indexOf(Buffer.from([0x07, 0xff, 0xff])) + 1);
  });
}

test('restart forgets the stream before', () => {
  const inflater = new PieceInflater(Inflate);
  const output = new Uint8Array(65536);
  inflater.inflate(Buffer.from([0x07]), output);
  inflater.restart();
  const plain = Buffer.from('a second stream');
  const step = inflater.inflate(deflateRawSync(plain), output);
  assert.deepEqual(Buffer.from(output.subarray(0, step.made)), plain);
  assert.equal(inflater.inflate(new Uint8Array(0), output).state, State.ended);
});
