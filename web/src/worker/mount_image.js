// Mounts the File alone in /image through WORKERFS, which becomes the
// working directory, and serves every read from large slices of it. The
// kept slices are shared by the conversion's two handles, and gamemap's
// room JSON goes back and forth between room and item texts in them.
import { kSliceBytes, kSlicesKept } from '../file_slices.js';
import { spareBuffers } from './spare_buffers.js';

// onRead(end): the end of the bytes a read returned.
export function mountImage(module, file, onRead) {
  const { FS, WORKERFS } = module;
  FS.mkdir('/image');
  FS.mount(WORKERFS, { files: [file] }, '/image');
  FS.chdir('/image');

  const kept = [];  // {start, bytes}, the last used first
  const sliceAt = (position) => {
    const start = position - (position % kSliceBytes);
    const k = kept.findIndex((slice) => slice.start === start);
    if (k >= 0) {
      kept.unshift(...kept.splice(k, 1));
    } else {
      const bytes = WORKERFS.reader.readAsArrayBuffer(file.slice(start, start + kSliceBytes));
      if (kept.length === kSlicesKept) spareBuffers.give(kept.pop().bytes.buffer);
      kept.unshift({ start, bytes: new Uint8Array(bytes) });
    }
    return kept[0];
  };

  WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
    const end = Math.min(position + length, file.size);
    for (let at = position; at < end;) {
      const slice = sliceAt(at);
      const from = at - slice.start;
      const part = Math.min(end - at, slice.bytes.length - from);
      new Uint8Array(buffer.buffer, buffer.byteOffset + offset + (at - position), part)
        .set(slice.bytes.subarray(from, from + part));
      at += part;
    }
    if (end <= position) return 0;
    onRead(end);
    return end - position;
  };
}
