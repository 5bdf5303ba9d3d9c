// Several files chosen at once: gamemap's summary of each, one run after
// another, into the summary's table; a row opens its image (or an
// archive's members) as one chosen alone.
import { WorkerRun } from './worker_client.js';
import { startProgress, showProgress, endProgress } from './progress_view.js';
import { startSummary, showSummaryLine, showSummaryMembers, showSummaryFailure, offerSummary } from './summary_view.js';
import { failureWords } from './run_failure.js';

const kJob = { name: 'summary', program: 'gamemap', flags: '--summary --json' };

let run = null;

export function stopSummary() {
  if (run) run.cancel();
  run = null;
}

// open(file) opens one of them.
export function summarise(files, open) {
  stopSummary();
  startSummary(files, (k) => {
    stopSummary();
    open(files[k]);
  });
  const lines = [];
  startProgress(() => {
    stopSummary();
    endProgress('cancelled', 'Cancelled. Choose an image to start again.');
  });
  const next = (k) => {
    if (k === files.length) {
      run = null;
      offerSummary(lines.filter((line) => line !== null));
      endProgress('done', 'Done.');
      return;
    }
    showProgress(`Summing up ${files[k].name}`, k / files.length);
    // The row is shown before the next file is summed up.
    let shown = Promise.resolve();
    const mine = new WorkerRun(files[k], [kJob], {
      jobStart() {},
      progress(name, done) {
        showProgress(`Summing up ${files[k].name}`, (k + done) / files.length);
      },
      textOpen() {},
      text() {},
      job(result) {
        // An archive's members, a line each: all of them in the download,
        // the archive's row counting them (chosen alone, it shows them).
        const found = result.out.split('\n').filter((one) => one.startsWith('  {'));
        if (found.length > 0 && JSON.parse(found[0].replace(/,$/, '')).member !== undefined) {
          for (const one of found) lines.push(one.replace(/,$/, ''));
          showSummaryMembers(k, found.length);
          return;
        }
        // The array of one image: its line is the second.
        const line = result.out.split('\n')[1];
        if (line && line.startsWith('  {')) {
          lines.push(line);
          shown = showSummaryLine(k, line);
        } else {
          lines.push(null);
          showSummaryFailure(k, result.err);
        }
      },
      done() {
        shown.then(() => {
          if (run === mine) next(k + 1);
        });
      },
      failed(message, job) {
        lines.push(null);
        showSummaryFailure(k, failureWords(message, job));
        next(k + 1);
      },
    });
    run = mine;
  };
  next(0);
}
