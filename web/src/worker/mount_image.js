// Mounts the File alone in /image through WORKERFS, which becomes the
// working directory, and serves every read from large slices of it that
// the readers send (ports: one to each reader). A read of a slice the run
// does not hold pauses the run until the slice comes; reading front to
// back, the run asks for the next slices before it needs them, so the
// readers read while it converts. The slices held are shared by the
// conversion's two handles; one let go and needed again comes back from the
// readers, which keep what they read.
import { kSliceBytes, kSlicesHeld, kSlicesAhead } from '../file_slices.js';
import { spareBuffers } from './spare_buffers.js';

// onRead(end): the end of the bytes a read returned.
export function mountImage(module, file, ports, onRead) {
  const { FS, WORKERFS } = module;
  FS.mkdir('/image');
  FS.mount(WORKERFS, { files: [file] }, '/image');
  FS.chdir('/image');

  const count = Math.ceil(file.size / kSliceBytes);
  const kept = [];             // {index, bytes}, the last used first
  const arrived = new Map();   // index -> bytes: sent, not used yet
  const asked = new Set();     // asked for, not arrived yet
  const failed = new Map();    // index -> {name, message}: why it could not be read
  let lastTaken = -1;          // the slice last brought into the kept ones
  let waiting = null;          // {ready(), wake()} while the run is paused

  const arrive = ({ data: { index, bytes, failure } }) => {
    asked.delete(index);
    if (failure !== undefined) failed.set(index, failure);
    else arrived.set(index, new Uint8Array(bytes));
    if (waiting && waiting.ready()) {
      const { wake } = waiting;
      waiting = null;
      wake();
    }
  };

  for (const port of ports) port.onmessage = arrive;
  // Slice k is read by reader k modulo their number, so that the slices
  // asked for ahead are read side by side.
  const askFor = (first, fresh, ahead) => {
    const lists = ports.map(() => []);
    for (const k of ahead) lists[k % ports.length].push(k);
    ports.forEach((port, r) => {
      const mine = first !== null && first % ports.length === r;
      if (mine || lists[r].length > 0) {
        port.postMessage({ first: mine ? first : null, fresh, ahead: lists[r] });
      }
    });
  };

  const keptAt = (index) => kept.findIndex((slice) => slice.index === index);
  const held = (index) => keptAt(index) >= 0 || arrived.has(index) || failed.has(index);

  // The slices after index, when the run came to it from the one before.
  const aheadOf = (index) => {
    const ahead = [];
    if (index !== 0 && index !== lastTaken + 1) return ahead;
    for (let k = index + 1; k <= index + kSlicesAhead && k < count; ++k) {
      if (!held(k) && !asked.has(k)) {
        asked.add(k);
        ahead.push(k);
      }
    }
    return ahead;
  };

  // A slice that could not be read ends the job, as a read of the File in
  // the worker itself would.
  const take = (index) => {
    if (failed.has(index)) {
      const { name, message } = failed.get(index);
      throw new DOMException(message, name);
    }
    const k = keptAt(index);
    if (k >= 0) {
      kept.unshift(kept.splice(k, 1)[0]);
      return kept[0].bytes;
    }
    const ahead = aheadOf(index);
    if (ahead.length > 0) askFor(null, false, ahead);
    lastTaken = index;
    const bytes = arrived.get(index);
    arrived.delete(index);
    if (kept.length === kSlicesHeld) spareBuffers.give(kept.pop().bytes.buffer);
    kept.unshift({ index, bytes });
    return bytes;
  };

  // Slices sent ahead of a read that the run then left are let go, the
  // oldest first, so that no more than kSlicesAhead wait unused.
  const letGoBehind = (index) => {
    for (const [early, unused] of arrived) {
      if (arrived.size <= kSlicesAhead) break;
      if (early > index && early <= index + kSlicesAhead) continue;
      arrived.delete(early);
      spareBuffers.give(unused.buffer);
    }
  };

  WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
    const end = Math.min(position + length, file.size);
    if (end <= position) return 0;
    const first = Math.floor(position / kSliceBytes);
    const last = Math.floor((end - 1) / kSliceBytes);
    const ready = () => {
      for (let index = first; index <= last; ++index) if (!held(index)) return false;
      return true;
    };
    const paused = module.pauseUnless(ready, (wake) => {
      for (let index = first; index <= last; ++index) {
        if (held(index)) continue;
        const fresh = !asked.has(index);
        asked.add(index);
        askFor(index, fresh, aheadOf(index));
      }
      waiting = { ready, wake };
    });
    if (paused) return 0;
    for (let at = position; at < end;) {
      const index = Math.floor(at / kSliceBytes);
      const bytes = take(index);
      const from = at - index * kSliceBytes;
      const part = Math.min(end - at, bytes.length - from);
      new Uint8Array(buffer.buffer, buffer.byteOffset + offset + (at - position), part)
        .set(bytes.subarray(from, from + part));
      at += part;
    }
    letGoBehind(last);
    onRead(end);
    return end - position;
  };
}
