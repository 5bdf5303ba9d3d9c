// The reader: a worker of its own that reads the chosen File in slices and
// hands each over (not copied) to the run's worker, so that reading the
// File, which costs about as much as converting it, goes on while the run
// converts what it already has. It reads only the slices asked for, and a
// slice the run waits for before those it will want next.
//
// From the page: {file, port}. On the port, from the run: {first, fresh,
// ahead}: first, a slice the run waits for, or null; fresh, that first was
// not asked for before; ahead, slices it will want next. To the run:
// {index, bytes} for every slice asked for, each once.
import { kSliceBytes } from '../file_slices.js';

const reader = new FileReaderSync();
let file = null;
let port = null;
const queue = [];
let reading = false;

// One slice a turn of the event loop, so that a slice waited for is put
// before those asked for ahead.
const turn = new MessageChannel();
turn.port1.onmessage = () => {
  const index = queue.shift();
  if (index === undefined) {
    reading = false;
    return;
  }
  const start = index * kSliceBytes;
  const bytes = reader.readAsArrayBuffer(file.slice(start, start + kSliceBytes));
  port.postMessage({ index, bytes }, [bytes]);
  turn.port2.postMessage(null);
};

function ask({ first, fresh, ahead }) {
  if (first !== null) {
    const at = queue.indexOf(first);
    if (at >= 0) queue.splice(at, 1);
    // A slice asked for earlier and not in the queue is on its way.
    if (at >= 0 || fresh) queue.unshift(first);
  }
  queue.push(...ahead);
  if (!reading) {
    reading = true;
    turn.port2.postMessage(null);
  }
}

self.onmessage = ({ data }) => {
  file = data.file;
  port = data.port;
  port.onmessage = ({ data: request }) => ask(request);
};
