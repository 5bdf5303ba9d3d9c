// A run of the worker on one File, with the readers that read the File for
// it. The workers' sources are inlined in the page, so they start from a
// Blob and the page needs no file beside it. Cancelling ends the workers
// at once; the next run starts new ones.
import workerSource from 'worker-source';
import readerSource from 'reader-source';
import { kReaders } from './file_slices.js';

const sourceUrl = (source) => URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
const workerUrl = sourceUrl(workerSource);
const readerUrl = sourceUrl(readerSource);

export class WorkerRun {
  // handlers: {jobStart(job), progress(job, done), textOpen(), text(bytes),
  // job(result), done(), failed(message)}, after the worker's messages
  constructor(file, jobs, handlers) {
    this.worker = new Worker(workerUrl);
    this.readers = Array.from({ length: kReaders }, () => new Worker(readerUrl));
    this.worker.onmessage = ({ data }) => {
      if (data.type === 'text') handlers.text(data.bytes);
      else if (data.type === 'progress') handlers.progress(data.job, data.done);
      else if (data.type === 'job-start') handlers.jobStart(data.job);
      else if (data.type === 'text-open') handlers.textOpen();
      else if (data.type === 'job') handlers.job(data);
      else if (data.type === 'failed') this.fail(data.message);
      else if (data.type === 'done') {
        this.cancel();
        handlers.done();
      }
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail(event.message || 'the worker stopped');
    };
    for (const reader of this.readers) {
      reader.onerror = (event) => {
        event.preventDefault();
        this.fail(event.message || 'a reader stopped');
      };
    }
    this.fail = (message) => {
      this.cancel();
      handlers.failed(message);
    };
    const ports = this.readers.map((reader) => {
      const channel = new MessageChannel();
      reader.postMessage({ file, port: channel.port1 }, [channel.port1]);
      return channel.port2;
    });
    this.worker.postMessage({ file, jobs, ports }, ports);
  }

  cancel() {
    this.worker.terminate();
    for (const reader of this.readers) reader.terminate();
  }
}
