// What the readers keep for the runs that go on side by side, without a
// browser: runs mounted as the worker mounts them, reading from readers
// that keep what they read, a slice read from the File in one turn of a
// reader and delivered in the next. And how much the readers may keep.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { mountImage } = await import('../src/worker/mount_image.js');
const { SliceStore } = await import('../src/reader/slice_store.js');
const { kSliceBytes, keptSlices, keptBytes } = await import('../src/file_slices.js');

const MiB = 1024 * 1024;
const GiB = 1024 * MiB;
const slices = (count) => count * kSliceBytes;

// Every 4 bytes of the file hold their own offset, divided by 4.
function sliceOf(index, size) {
  const start = index * kSliceBytes;
  const words = new Uint32Array(Math.min(kSliceBytes, size - start) / 4);
  for (let k = 0; k < words.length; ++k) words[k] = start / 4 + k;
  return words.buffer;
}

function expected(position, length) {
  const bytes = new Uint8Array(length);
  for (let k = 0; k < length; ++k) {
    const at = position + k;
    bytes[k] = (Math.floor(at / 4) >>> (8 * (at % 4))) & 255;
  }
  return bytes;
}

// A File of size bytes, readers keeping keep slices each, and runs mounted
// on them. run.read(position, length) returns the bytes as the run's read
// does, the readers taking their turns while the run waits.
function readersOf(size, { readers = 2, keep, unreadable = [] }) {
  const reads = new Map();  // slice -> times read from the File
  const sent = [];          // every buffer a run was sent
  const onWay = [];         // {port, data}, delivered at the next turn
  const stores = Array.from({ length: readers }, () => new SliceStore(keep, (port, index, result) => {
    if (result.bytes) sent.push(result.bytes);
    onWay.push({ port, data: { index, ...result } });
  }));
  const readFile = (index) => {
    reads.set(index, (reads.get(index) || 0) + 1);
    if (unreadable.includes(index)) return { failure: { name: 'NotReadableError', message: 'the file changed' } };
    return { bytes: sliceOf(index, size) };
  };
  const turn = () => {
    const arriving = onWay.splice(0);
    for (const { port, data } of arriving) port.onmessage({ data });
    let any = arriving.length > 0;
    for (const store of stores) any = store.readNext(readFile) || any;
    return any;
  };

  const mount = () => {
    const WORKERFS = { stream_ops: {} };
    const state = { paused: false, woken: false, rewinding: false };
    const module = {
      FS: { mkdir() {}, mount() {}, chdir() {} },
      WORKERFS,
      pauseUnless(ready, startWait) {
        if (state.rewinding) {
          state.rewinding = false;
          return false;
        }
        if (ready()) return false;
        state.paused = true;
        startWait(() => {
          state.woken = true;
        });
        return true;
      },
    };
    const ports = stores.map((store) => {
      const port = { onmessage: null };
      port.postMessage = (request) => store.ask(port, request);
      return port;
    });
    mountImage(module, { size }, ports, () => {});
    return (position, length) => {
      const memory = new Uint8Array(length);
      const call = () => WORKERFS.stream_ops.read(null, memory, 0, length, position);
      state.paused = false;
      let got = call();
      if (state.paused) {
        state.woken = false;
        while (!state.woken) assert.ok(turn(), 'a run waits for a slice that no reader will send');
        state.rewinding = true;
        got = call();
      }
      return memory.subarray(0, got);
    };
  };
  const drain = () => {
    while (turn()) {}
  };
  return { mount, reads, sent, drain };
}

// Each run's reads, a list of [position, length], taken in turns: one read
// of each run, then the next of each.
const frontToBack = (size, step = MiB) => Array.from({ length: size / step }, (_, k) => [k * step, step]);
const rows = [
  {
    shows: 'two runs reading the File front to back side by side: each slice read once',
    size: slices(12), keep: 6, runs: [frontToBack(slices(12)), frontToBack(slices(12))],
    timesRead: () => 1,
  },
  {
    shows: 'a run that starts when the other has ended: every slice from what the readers kept',
    size: slices(10), keep: 5, runs: [frontToBack(slices(10)), []], after: [[], frontToBack(slices(10))],
    timesRead: () => 1,
  },
  {
    shows: 'one run reading a table twice, past the slices it holds: read from the File once',
    size: slices(12), keep: 6, runs: [[...frontToBack(slices(12), 4 * MiB), ...frontToBack(slices(12), 4 * MiB)]],
    timesRead: () => 1,
  },
  {
    shows: 'more slices than the readers keep: those let go are read again, those kept are not',
    size: slices(12), keep: 2,
    runs: [frontToBack(slices(12))], after: [[[slices(11) + 8, 64], [slices(1) + 8, 64]]],
    timesRead: (index) => (index === 1 ? 2 : 1),
  },
  {
    shows: 'the first bytes alone: the slices ahead of them, no more',
    size: slices(20), keep: 10, runs: [[[0, 4096]], [[100, 64]]],
    timesRead: (index) => (index <= 3 ? 1 : 0),
  },
];

for (const row of rows) {
  test(row.shows, { timeout: 60000 }, () => {
    const readers = readersOf(row.size, { keep: row.keep });
    for (const phase of [row.runs, row.after || []]) {
      const runs = phase.map(() => readers.mount());
      const longest = Math.max(0, ...phase.map((reads) => reads.length));
      for (let k = 0; k < longest; ++k) {
        phase.forEach((reads, r) => {
          if (k >= reads.length) return;
          const [position, length] = reads[k];
          assert.deepEqual(runs[r](position, length), expected(position, Math.min(length, row.size - position)),
                           `run ${r}: the bytes at ${position}`);
        });
      }
      readers.drain();
    }
    for (let index = 0; index < row.size / kSliceBytes; ++index) {
      assert.equal(readers.reads.get(index) || 0, row.timesRead(index), `the times slice ${index} was read`);
    }
    assert.equal(new Set(readers.sent).size, readers.sent.length, 'each run is sent a buffer of its own');
  });
}

test('a slice that cannot be read is the reason of every run that reads it, and is read again when asked again', () => {
  const readers = readersOf(slices(6), { keep: 6, unreadable: [2] });
  const runs = [readers.mount(), readers.mount()];
  for (const read of runs) assert.deepEqual(read(100, 64), expected(100, 64));
  for (const read of runs) assert.throws(() => read(slices(2) + 10, 20), /^NotReadableError: the file changed$/);
  readers.drain();
  const times = readers.reads.get(2);
  assert.throws(() => readers.mount()(slices(2), 20), /^NotReadableError: the file changed$/);
  assert.equal(readers.reads.get(2), times + 1, 'a slice that could not be read is not kept');
  for (const read of runs) assert.deepEqual(read(slices(3), 16), expected(slices(3), 16));
});

test('a slice on its way to a run is not sent again when the run waits for it', () => {
  const sent = [];
  const store = new SliceStore(4, (run, index) => sent.push([run, index]));
  store.ask('a', { first: 0, fresh: true, ahead: [1] });
  store.readNext(() => ({ bytes: new ArrayBuffer(8) }));
  store.readNext(() => ({ bytes: new ArrayBuffer(8) }));
  store.ask('a', { first: 1, fresh: false, ahead: [] });
  store.ask('b', { first: 1, fresh: true, ahead: [] });
  assert.equal(store.readNext(() => assert.fail('read again')), false);
  assert.deepEqual(sent, [['a', 0], ['a', 1], ['b', 1]]);
});

test('the slice a run waits for is read before those asked for ahead, whichever run asked first', () => {
  const order = [];
  const store = new SliceStore(8, () => {});
  store.ask('a', { first: 0, fresh: true, ahead: [1, 2, 3] });
  store.ask('b', { first: null, fresh: true, ahead: [4, 5] });
  store.ask('b', { first: 5, fresh: false, ahead: [] });
  while (store.readNext((index) => (order.push(index), { bytes: new ArrayBuffer(8) }))) {}
  assert.deepEqual(order, [5, 0, 1, 2, 3, 4]);
});

// How much of the File the readers keep: the File whole where it fits an
// eighth of the machine's memory, else that eighth, at least 128 MiB and
// at most 1 GiB.
const bounds = [
  { shows: 'a 320 MiB File on a machine of 8 GiB', size: 320 * MiB, memory: 8, readers: 4, kept: 320 * MiB },
  { shows: 'a 3 GiB File on a machine of 8 GiB', size: 3 * GiB, memory: 8, readers: 4, kept: GiB },
  { shows: 'a 3 GiB File on a machine of 32 GiB', size: 3 * GiB, memory: 32, readers: 4, kept: GiB },
  { shows: 'a 3 GiB File on a machine of 2 GiB', size: 3 * GiB, memory: 2, readers: 2, kept: 256 * MiB },
  { shows: 'a 3 GiB File on a machine of 0.5 GiB', size: 3 * GiB, memory: 0.5, readers: 2, kept: 128 * MiB },
  { shows: 'a 3 GiB File where the browser tells no memory', size: 3 * GiB, memory: undefined, readers: 2, kept: 128 * MiB },
  { shows: 'a File of 41 slices and 1000 bytes, kept whole', size: slices(41) + 1000, memory: 8, readers: 4, kept: slices(41) + 1000 },
];

for (const row of bounds) {
  test(`kept: ${row.shows}`, () => {
    const each = keptSlices(row.size, row.memory, row.readers);
    assert.equal(keptBytes(row.size, row.memory, row.readers), row.kept);
    // Reader k reads slices k, k + readers, ...: the count it keeps covers its share.
    const share = Math.ceil(Math.ceil(row.size / kSliceBytes) / row.readers);
    assert.ok(each * row.readers * kSliceBytes <= Math.max(row.kept, slices(share * row.readers)));
    if (row.kept >= row.size) assert.equal(each, share);
  });
}
