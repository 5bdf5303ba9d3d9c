// The reader: a worker of its own that reads the chosen File in slices and
// sends them to the runs' workers, so that reading the File, which costs
// about as much as converting it, goes on while the runs convert what they
// already have. It reads only the slices asked for, and keeps what it read
// (reader/slice_store.js).
//
// From the page: {file, keep}, the File and how many slices to keep; then
// {port} for each run it serves. On a run's port, from the run: the
// requests of slice_queue.js; to the run: {index, bytes} for every slice
// asked for, or {index, failure: {name, message}}, the error, when it
// could not be read.
import { kSliceBytes } from '../file_slices.js';
import { SliceStore } from './slice_store.js';

const reader = new FileReaderSync();
let file = null;
let store = null;
let reading = false;

const readSlice = (index) => {
  const start = index * kSliceBytes;
  try {
    return { bytes: reader.readAsArrayBuffer(file.slice(start, start + kSliceBytes)) };
  } catch (error) {
    // A File changed or gone since it was chosen cannot be read.
    return { failure: { name: error.name, message: error.message } };
  }
};

// One slice a turn of the event loop, so that a request that comes while
// the reader reads is queued before the next slice is chosen.
const turn = new MessageChannel();
turn.port1.onmessage = () => {
  reading = store.readNext(readSlice);
  if (reading) turn.port2.postMessage(null);
};

const send = (port, index, result) =>
  port.postMessage({ index, ...result }, result.bytes ? [result.bytes] : []);

self.onmessage = ({ data }) => {
  if (data.file) {
    file = data.file;
    store = new SliceStore(data.keep, send);
    return;
  }
  const { port } = data;
  port.onmessage = ({ data: request }) => {
    store.ask(port, request);
    if (!reading) {
      reading = true;
      turn.port2.postMessage(null);
    }
  };
};
