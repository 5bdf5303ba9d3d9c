// The page: a chosen image goes to a worker run of gamemap and gameconv, and
// each result to its view. Changing -v or -s runs gameconv alone again.
import { watchChoice } from './choose_file.js';
import { WorkerRun } from './worker_client.js';
import { showFile, showEngine } from './file_view.js';
import { startProgress, showProgress, endProgress, recordConversion } from './progress_view.js';
import { clearEnding, showEnding } from './ending_view.js';
import { clearText, showTextHead, showText } from './text_view.js';
import { clearMap, showMap } from './table_map_view.js';
import { clearRooms, showRooms } from './room_graph_view.js';

const mapJobs = [
  { name: 'map-json', program: 'gamemap', flags: '--json', what: 'Mapping the tables' },
  { name: 'map-text', program: 'gamemap', flags: '', what: 'Mapping the tables' },
  { name: 'rooms-dot', program: 'gamemap', flags: '--rooms', what: 'Reading the rooms' },
  { name: 'rooms-json', program: 'gamemap', flags: '--rooms --json', what: 'Reading the rooms' },
];

const verbose = document.getElementById('option-verbose');
const headers = document.getElementById('option-headers');
let file = null;
let run = null;

function conversionFlags() {
  return headers.checked ? '-s' : verbose.checked ? '-v' : '';
}

function start(jobs) {
  if (run) run.cancel();
  const results = {};
  const flags = conversionFlags();
  jobs = [...jobs, { name: 'text', program: 'gameconv', flags, what: 'Converting' }];
  const began = performance.now();
  const views = [];
  startProgress(() => {
    run.cancel();
    run = null;
    endProgress('cancelled', 'Cancelled. Choose an image to start again.');
  });
  clearEnding();
  clearText();
  run = new WorkerRun(file, jobs, {
    progress(name, done) {
      const index = jobs.findIndex((job) => job.name === name);
      showProgress(jobs[index].what, (index + done) / jobs.length);
    },
    textHead(blob) {
      showTextHead(blob);
    },
    job(result) {
      results[result.job] = result;
      if (result.job === 'map-text') {
        showEngine(showMap(results['map-json'], result, file.name));
      } else if (result.job === 'rooms-json') {
        views.push(showRooms(results['rooms-dot'], result, file.name));
      } else if (result.job === 'text') {
        views.push(showText(result, file.name, flags));
        showEnding(result);
        recordConversion({ seconds: (performance.now() - began) / 1000, heap: result.heap, read: result.read });
      }
    },
    async done() {
      run = null;
      await Promise.all(views);
      endProgress('done');
    },
    failed(message) {
      run = null;
      endProgress('failed', `The run stopped: ${message}`);
    },
  });
}

watchChoice((chosen) => {
  file = chosen;
  showFile(file);
  clearMap();
  clearRooms();
  start(mapJobs);
});

for (const box of [verbose, headers]) {
  box.addEventListener('change', () => {
    if (file) start([]);
  });
}
