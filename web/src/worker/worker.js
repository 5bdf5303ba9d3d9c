// The worker: one run of the compiled programs on one File. It is made for
// each run, or ahead of one, and ended by the page once the run is over or
// to cancel it. A job pauses only while it waits for a slice of the File
// from the readers.
//
// From the page: {file, jobs: [{name, program, flags}], ports}, ports to
// the readers (see reader/reader.js). To the page: {type: 'ready'} once
// the module is made, then, for the run:
//   {type: 'job-start', job}
//   {type: 'progress', job, done}            done: 0 to 1, of this job
//   {type: 'text-open'}                      gameconv opened its output
//   {type: 'text', bytes}                    the next bytes of the text
//   {type: 'rooms-part', rooms}              the next rooms of a long list
//   {type: 'job', job, status, out, err, messages, heap, read}
//                                            (the room JSON's job: rooms and
//                                            outBlob for out, room_json.js;
//                                            roomsInParts where its list
//                                            came in parts before it)
//                                            (a job with a folder to collect,
//                                            {collect: DIR}, has files too:
//                                            [{name, bytes}], what the program
//                                            wrote there, taken out of the
//                                            module's file system)
//   {type: 'done'}, or {type: 'failed', message} when the module stopped
// out, err: the program's standard output and error; messages: gameconv's
// ending; heap: the module's memory in bytes after the job; read: the
// furthest byte of the image that the job read. The text's chunks are
// handed over, not copied, and the page gathers them while the conversion
// goes on.
import createGameconv from 'gameconv-module';
import { Inflate } from 'fflate';
import { PieceInflater } from './piece_inflater.js';
import { ReadProgress } from './read_progress.js';
import { mountImage } from './mount_image.js';
import { TextBatch } from './text_batch.js';
import { roomJson } from './room_json.js';

// The chunks of a stream as one string.
function joined(parts) {
  const decoder = new TextDecoder('utf-8');
  return parts.map((part) => decoder.decode(part, { stream: true })).join('') + decoder.decode();
}

// The page takes a message whole in one task: a list of a million rooms in
// one would hold it for a second, so a long list goes in parts.
const kRoomsInPart = 20000;

const streams = { 1: [], 2: [], 3: [] };
const text = new TextBatch();
// Made as the worker starts, so that a worker started ahead of its run has
// its module ready when the run comes.
const made = createGameconv({
  onStream: (stream, bytes) => streams[stream].push(bytes),
  onTextOpened: () => self.postMessage({ type: 'text-open' }),
  onText: (bytes) => text.add(bytes),
  // The archive reader's inflater (module_inflate.js).
  makeInflater: () => new PieceInflater(Inflate),
});
made.then(() => self.postMessage({ type: 'ready' }));

self.onmessage = (event) => {
  runJobs(event.data).catch((error) => self.postMessage({ type: 'failed', message: String(error) }));
};

// The files a program wrote in folder, taken out of the module's memory.
function collected(FS, folder) {
  const files = [];
  for (const name of FS.readdir(folder)) {
    const path = `${folder}/${name}`;
    if (name === '.' || name === '..' || !FS.isFile(FS.stat(path).mode)) continue;
    files.push({ name, bytes: FS.readFile(path) });
    FS.unlink(path);
  }
  return files;
}

async function runJobs({ file, jobs, ports }) {
  const module = await made;
  let job = null;
  const progress = new ReadProgress(file.size, (done) =>
    self.postMessage({ type: 'progress', job: job.name, done }));
  mountImage(module, file, ports, (end) => progress.read(end));

  for (job of jobs) {
    streams[1] = [];
    streams[2] = [];
    streams[3] = [];
    self.postMessage({ type: 'job-start', job: job.name });
    if (job.collect) module.FS.mkdirTree(job.collect);
    progress.start();
    const status = await module.ccall('page_' + job.program, 'number', ['string', 'string'],
                                      [file.name, job.flags], { async: true });
    text.flush();
    progress.finish();
    // The room JSON goes parsed, its long texts cut (room_json.js).
    const out = job.name === 'rooms-json' ? roomJson(streams[1], joined) : { out: joined(streams[1]) };
    const list = out.rooms && out.rooms.rooms;
    if (Array.isArray(list) && list.length > kRoomsInPart) {
      for (let k = 0; k < list.length; k += kRoomsInPart)
        self.postMessage({ type: 'rooms-part', rooms: list.slice(k, k + kRoomsInPart) });
      out.rooms.rooms = [];
      out.roomsInParts = true;
    }
    const message = {
      type: 'job', job: job.name, status, ...out,
      err: joined(streams[2]), messages: joined(streams[3]),
      heap: module.heapBytes(), read: progress.furthest,
    };
    const files = job.collect ? collected(module.FS, job.collect) : [];
    if (job.collect) message.files = files;
    self.postMessage(message, files.map((one) => one.bytes.buffer));
  }
  self.postMessage({ type: 'done' });
}
