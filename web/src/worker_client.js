// A run of the worker on one File. The worker's source is inlined in the
// page, so it starts from a Blob and the page needs no file beside it.
// Cancelling ends the worker at once; the next run starts a new one.
import workerSource from 'worker-source';

const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));

export class WorkerRun {
  // handlers: {jobStart(job), progress(job, done), textOpen(), text(bytes),
  // job(result), done(), failed(message)}, after the worker's messages
  constructor(file, jobs, handlers) {
    this.worker = new Worker(workerUrl);
    this.worker.onmessage = ({ data }) => {
      if (data.type === 'text') handlers.text(data.bytes);
      else if (data.type === 'progress') handlers.progress(data.job, data.done);
      else if (data.type === 'job-start') handlers.jobStart(data.job);
      else if (data.type === 'text-open') handlers.textOpen();
      else if (data.type === 'job') handlers.job(data);
      else if (data.type === 'failed') this.fail(data.message);
      else if (data.type === 'done') {
        this.worker.terminate();
        handlers.done();
      }
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail(event.message || 'the worker stopped');
    };
    this.fail = (message) => {
      this.worker.terminate();
      handlers.failed(message);
    };
    this.worker.postMessage({ file, jobs });
  }

  cancel() {
    this.worker.terminate();
  }
}
