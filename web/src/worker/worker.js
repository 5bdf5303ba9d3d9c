// The worker: one run of the compiled programs on one File. It is made for
// each run and ended by the page to cancel one, so nothing here waits.
//
// From the page: {file, jobs: [{name, program, flags}]}. To the page:
//   {type: 'progress', job, done}            done: 0 to 1, of this job
//   {type: 'text-head', blob}                the first bytes of the text
//   {type: 'job', job, status, out, err, messages, heap, read, seconds, text, textHead}
//   {type: 'done'}
// out, err: the program's standard output and error; messages: gameconv's
// ending; heap: the module's memory in bytes after the job; read: the
// furthest byte of the image that the job read; seconds: how long it took,
// its text's Blob made; text, textHead: gameconv's database text and its
// first bytes as Blobs, null when it never opened its output.
import createGameconv from 'gameconv-module';
import { TextBlob } from './text_blob.js';
import { ReadProgress } from './read_progress.js';
import { mountImage } from './mount_image.js';

// The chunks of a stream as one string.
function joined(parts) {
  const decoder = new TextDecoder('utf-8');
  return parts.map((part) => decoder.decode(part, { stream: true })).join('') + decoder.decode();
}

self.onmessage = async (event) => {
  const { file, jobs } = event.data;
  const streams = { 1: [], 2: [], 3: [] };
  let text = null;
  const module = await createGameconv({
    onStream: (stream, bytes) => streams[stream].push(bytes),
    onTextOpened: () => {
      text = new TextBlob();
    },
    onText: (bytes) => {
      const first = text.size === 0;
      text.add(bytes);
      if (first) self.postMessage({ type: 'text-head', blob: text.headBlob() });
    },
  });
  let job = null;
  const progress = new ReadProgress(file.size, (done) =>
    self.postMessage({ type: 'progress', job: job.name, done }));
  mountImage(module, file, (end) => progress.read(end));

  for (job of jobs) {
    streams[1] = [];
    streams[2] = [];
    streams[3] = [];
    progress.start();
    text = null;
    const began = performance.now();
    const status = module.ccall('page_' + job.program, 'number', ['string', 'string'],
                                [file.name, job.flags]);
    progress.finish();
    const message = {
      type: 'job', job: job.name, status,
      out: joined(streams[1]), err: joined(streams[2]), messages: joined(streams[3]),
      heap: module.heapBytes(), read: progress.furthest,
    };
    if (job.program === 'gameconv') {
      message.text = text && text.whole();
      message.textHead = text && text.headBlob();
    }
    message.seconds = (performance.now() - began) / 1000;
    self.postMessage(message);
  }
  self.postMessage({ type: 'done' });
};
