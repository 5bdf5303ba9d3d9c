// The reader: a worker of its own that reads the chosen File in slices and
// hands each over (not copied) to the run's worker, so that reading the
// File, which costs about as much as converting it, goes on while the run
// converts what it already has. It reads only the slices asked for, each
// once.
//
// From the page: {file, port}. On the port, from the run: the requests of
// slice_queue.js; to the run: {index, bytes} for every slice asked for, or
// {index, failure: {name, message}}, the error, when it could not be read.
import { kSliceBytes } from '../file_slices.js';
import { SliceQueue } from './slice_queue.js';

const reader = new FileReaderSync();
const queue = new SliceQueue();
let file = null;
let port = null;
let reading = false;

// One slice a turn of the event loop, so that a request that comes while
// the reader reads is queued before the next slice is chosen.
const turn = new MessageChannel();
turn.port1.onmessage = () => {
  const index = queue.next();
  if (index === undefined) {
    reading = false;
    return;
  }
  const start = index * kSliceBytes;
  try {
    const bytes = reader.readAsArrayBuffer(file.slice(start, start + kSliceBytes));
    port.postMessage({ index, bytes }, [bytes]);
  } catch (error) {
    // A File changed or gone since it was chosen cannot be read.
    port.postMessage({ index, failure: { name: error.name, message: error.message } });
  }
  turn.port2.postMessage(null);
};

self.onmessage = ({ data }) => {
  file = data.file;
  port = data.port;
  port.onmessage = ({ data: request }) => {
    queue.ask(request);
    if (!reading) {
      reading = true;
      turn.port2.postMessage(null);
    }
  };
};
