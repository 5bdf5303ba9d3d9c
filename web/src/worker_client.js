// Runs of the worker on one File, side by side, with the readers that read
// the File for them. The workers' sources are inlined in the page, so they
// start from a Blob and the page needs no file beside it. A few workers are
// started ahead of the next run, so that it does not wait for them to
// compile their module. Cancelling ends the run's workers at once; the next
// run takes others.
import workerSource from 'worker-source';
import readerSource from 'reader-source';
import { readerCount, keptSlices } from './file_slices.js';

const sourceUrl = (source) => URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
const workerUrl = sourceUrl(workerSource);
const readerUrl = sourceUrl(readerSource);

// As many as a first choice runs side by side: the conversion, the JSON
// and the text maps, the room graph and the room JSON.
const kSpareWorkers = 5;
const spares = { workers: [], readers: [] };
const take = (list, url) => list.shift() || new Worker(url);
export const readers = readerCount(navigator.hardwareConcurrency);

// Resolves once every spare worker has its module.
export function startSpares() {
  while (spares.workers.length < kSpareWorkers) spares.workers.push(new Worker(workerUrl));
  while (spares.readers.length < readers) spares.readers.push(new Worker(readerUrl));
  return Promise.all(spares.workers.map((worker) => new Promise((ready) => {
    worker.onmessage = ({ data }) => data.type === 'ready' && ready();
  })));
}

export class WorkerRun {
  // jobs: [{name, program, flags, lane}]; the jobs of a lane run in order
  // in a worker of their own, the lanes side by side. handlers:
  // {jobStart(job), progress(job, done), textOpen(), text(bytes),
  // job(result), done(), failed(message, job)}, after the workers'
  // messages, job the name of the job that was running (null for a
  // reader); done once every worker has run its jobs.
  constructor(file, jobs, handlers) {
    this.file = file;
    this.handlers = handlers;
    this.workers = [];
    this.running = 0;
    this.over = false;  // once cancelled, or every worker has run its jobs
    this.readers = Array.from({ length: readers }, () => take(spares.readers, readerUrl));
    const keep = keptSlices(file.size, navigator.deviceMemory, readers);
    for (const reader of this.readers) {
      reader.onerror = (event) => {
        event.preventDefault();
        this.fail(event.message || 'a reader stopped');
      };
      reader.postMessage({ file, keep });
    }
    this.fail = (message, job = null) => {
      this.cancel();
      handlers.failed(message, job);
    };
    for (const lane of new Set(jobs.map((job) => job.lane))) {
      this.add(jobs.filter((job) => job.lane === lane));
    }
  }

  // Runs jobs in a worker of their own, beside those of the run; only while
  // the run goes on (not over).
  add(jobs) {
    const { handlers } = this;
    const worker = take(spares.workers, workerUrl);
    this.workers.push(worker);
    ++this.running;
    // The job that a failure stops.
    let running = null;
    // A long room list comes in parts before its job (worker/worker.js).
    let roomParts = [];
    worker.onmessage = ({ data }) => {
      if (data.type === 'text') handlers.text(data.bytes);
      else if (data.type === 'progress') handlers.progress(data.job, data.done);
      else if (data.type === 'job-start') handlers.jobStart(running = data.job);
      else if (data.type === 'text-open') handlers.textOpen();
      else if (data.type === 'rooms-part') {
        for (const room of data.rooms) roomParts.push(room);
      } else if (data.type === 'job') {
        if (data.roomsInParts) data.rooms.rooms = roomParts;
        roomParts = [];
        handlers.job(data);
      }
      else if (data.type === 'failed') this.fail(data.message, running);
      else if (data.type === 'done') {
        worker.terminate();
        if (--this.running === 0) {
          this.cancel();
          handlers.done();
        }
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      this.fail(event.message || 'the worker stopped', running);
    };
    const ports = this.readers.map((reader) => {
      const channel = new MessageChannel();
      reader.postMessage({ port: channel.port1 }, [channel.port1]);
      return channel.port2;
    });
    worker.postMessage({ file: this.file, jobs, ports }, ports);
  }

  cancel() {
    this.over = true;
    for (const worker of [...this.workers, ...this.readers]) worker.terminate();
    startSpares();
  }
}
