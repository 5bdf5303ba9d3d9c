// The run's reads of the File without a browser: the mounted image's read
// served from slices that two readers send, the run pausing while a slice
// it needs has not come. The module is played here: a paused read returns
// at once and is made again, from its start, once the run is woken.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { mountImage } = await import('../src/worker/mount_image.js');
const { SliceQueue } = await import('../src/reader/slice_queue.js');
const { kSliceBytes, kSlicesHeld, kSlicesAhead } = await import('../src/file_slices.js');

const MiB = 1024 * 1024;

// Every 4 bytes of the file hold their own offset, divided by 4.
function sliceOf(index, size) {
  const start = index * kSliceBytes;
  const words = new Uint32Array(Math.min(kSliceBytes, size - start) / 4);
  for (let k = 0; k < words.length; ++k) words[k] = start / 4 + k;
  return words.buffer;
}

// A mounted image of size bytes, and two readers. A reader takes a slice
// from its queue in one turn and sends it in the next, so a slice may be on
// its way when the run waits for it. read(position, length) returns the
// bytes as the run's read does.
function mounted(size, unreadable = []) {
  const WORKERFS = { stream_ops: {} };
  const run = { paused: false, woken: false, rewinding: false };
  const module = {
    FS: { mkdir() {}, mount() {}, chdir() {} },
    WORKERFS,
    // As the module's pause: the read made again once woken goes on
    // without asking whether it is ready.
    pauseUnless(ready, startWait) {
      if (run.rewinding) {
        run.rewinding = false;
        return false;
      }
      if (ready()) return false;
      run.paused = true;
      startWait(() => {
        run.woken = true;
      });
      return true;
    },
  };
  const readers = [0, 1].map(() => ({ queue: new SliceQueue(), port: null, onWay: undefined }));
  const ports = readers.map((reader) => {
    reader.port = { postMessage: (request) => reader.queue.ask(request), onmessage: null };
    return reader.port;
  });
  const reads = new Map();  // slice -> times read
  mountImage(module, { size }, ports, () => {});

  // One turn of every reader: whether any had work.
  const turn = () => {
    let any = false;
    for (const reader of readers) {
      if (reader.onWay !== undefined) {
        any = true;
        const index = reader.onWay;
        const data = unreadable.includes(index)
          ? { index, failure: { name: 'NotReadableError', message: 'the file changed' } }
          : { index, bytes: sliceOf(index, size) };
        reader.port.onmessage({ data });
      }
      reader.onWay = reader.queue.next();
      if (reader.onWay !== undefined) {
        any = true;
        reads.set(reader.onWay, (reads.get(reader.onWay) || 0) + 1);
      }
    }
    return any;
  };

  const read = (position, length) => {
    const memory = new Uint8Array(length + 16);
    const call = () => WORKERFS.stream_ops.read(null, memory, 16, length, position);
    run.paused = false;
    let got = call();
    if (run.paused) {
      assert.equal(got, 0, 'a paused read returns at once');
      run.woken = false;
      while (!run.woken) assert.ok(turn(), 'the run waits for a slice that no reader was asked for');
      run.rewinding = true;
      got = call();
    }
    return memory.subarray(16, 16 + got);
  };
  // The readers read what is left in their queues.
  const drain = () => {
    while (turn()) {}
  };
  return { read, reads, drain };
}

function expected(position, length) {
  const bytes = new Uint8Array(length);
  const view = new DataView(bytes.buffer);
  for (let k = 0; k < length; ++k) {
    const at = position + k;
    view.setUint8(k, (Math.floor(at / 4) >>> (8 * (at % 4))) & 255);
  }
  return bytes;
}

const slices = (count) => count * kSliceBytes;
const rows = [
  {
    shows: 'front to back in 1 MiB reads: every slice read once',
    size: slices(kSlicesHeld + 4), reads: Array.from({ length: (kSlicesHeld + 4) * 8 }, (_, k) => [k * MiB, MiB]),
    timesRead: () => 1,
  },
  {
    shows: 'a read across two slices, and one that ends at the end of the file',
    size: slices(3) - 1000, reads: [[kSliceBytes - 100, 200], [slices(3) - 1500, 600]],
    timesRead: (index) => [1, 1, 1][index],
  },
  {
    shows: 'front to back to the middle: the slices ahead of the last one, no more',
    size: slices(30), reads: Array.from({ length: 10 * 8 }, (_, k) => [k * MiB, MiB]),
    timesRead: (index) => (index < 10 + kSlicesAhead ? 1 : 0),
  },
  {
    shows: 'only the first bytes: the slices ahead of it, no more',
    size: slices(40), reads: [[0, 4096]],
    timesRead: (index) => (index <= kSlicesAhead ? 1 : 0),
  },
  {
    shows: 'back to the oldest slice kept, and to one no longer kept: read again, with none ahead',
    size: slices(kSlicesHeld + 6),
    reads: [...Array.from({ length: kSlicesHeld + 6 }, (_, k) => [k * kSliceBytes, 64]),
            [slices(6) + 8, 64], [slices(5) + 8, 64]],
    timesRead: (index) => (index === 5 ? 2 : 1),
  },
  {
    shows: 'back and forth between the start and the end',
    size: slices(30), reads: [[0, 64], [slices(29), 64], [100, 64], [slices(29) + 100, 64], [slices(15), 64]],
    timesRead: (index) => (index <= kSlicesAhead || index === 29 || index === 15 ? 1 : 0),
  },
];

for (const row of rows) {
  test(row.shows, { timeout: 60000 }, () => {
    const image = mounted(row.size);
    for (const [position, length] of row.reads) {
      const bytes = image.read(position, length);
      assert.deepEqual(bytes, expected(position, Math.min(length, row.size - position)),
                       `the bytes at ${position}`);
    }
    image.drain();
    const count = Math.ceil(row.size / kSliceBytes);
    for (let index = 0; index < count; ++index) {
      assert.equal(image.reads.get(index) || 0, row.timesRead(index), `the times slice ${index} was read`);
    }
  });
}

test('a read at or past the end returns nothing and asks for nothing', () => {
  const image = mounted(slices(2));
  assert.equal(image.read(slices(2), 100).length, 0);
  image.drain();
  assert.equal(image.reads.size, 0);
});

test('a slice that a reader could not read ends the read with the reason, however it is reached', () => {
  const image = mounted(slices(4), [1]);
  assert.deepEqual(image.read(100, 64), expected(100, 64));
  // Arrived while the run read slice 0, and again after waiting for it.
  for (let k = 0; k < 2; ++k) {
    assert.throws(() => image.read(kSliceBytes - 10, 20), /^NotReadableError: the file changed$/);
  }
  const far = mounted(slices(8), [6]);
  assert.throws(() => far.read(slices(6), 64), /^NotReadableError: the file changed$/);
  assert.deepEqual(far.read(slices(7), 64), expected(slices(7), 64));
});

test('a slice asked for ahead is read before the others once the run waits for it', () => {
  const queue = new SliceQueue();
  queue.ask({ first: 4, fresh: true, ahead: [5, 6, 7] });
  assert.equal(queue.next(), 4);
  queue.ask({ first: 7, fresh: false, ahead: [] });
  queue.ask({ first: 5, fresh: false, ahead: [] });
  assert.deepEqual([queue.next(), queue.next(), queue.next(), queue.next()], [5, 7, 6, undefined]);
  // Asked for earlier and read already: on its way, not read again.
  queue.ask({ first: 4, fresh: false, ahead: [] });
  assert.equal(queue.next(), undefined);
});
