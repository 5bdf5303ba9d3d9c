// The page: a chosen image goes to a worker run of gamemap and gameconv, and
// each result to its view. Changing -v or -s runs gameconv alone again.
// Several chosen at once give a summary of each first (several_files.js);
// a file that holds game images inside lists them and opens the first
// (images_inside.js).
import { watchChoice } from './choose_file.js';
import { WorkerRun } from './worker_client.js';
import { TextBlob } from './text_blob.js';
import { kSliceBytes, kSlicesKept } from './file_slices.js';
import { showFile, showEngine, isDatabaseText } from './file_view.js';
import { startProgress, showProgress, endProgress, recordConversion } from './progress_view.js';
import { clearEnding, showEnding } from './ending_view.js';
import { clearText, showTextHead, showText } from './text_view.js';
import { clearMap, showMap } from './table_map_view.js';
import { clearRooms, showRooms, offerRooms } from './room_graph_view.js';
import { conversionFlags, offerOptions, watchOptions } from './conversion_options.js';
import { failureWords } from './run_failure.js';
import { summarise, stopSummary } from './several_files.js';
import { clearSummary } from './summary_view.js';
import { clearInside, holdsImagesInside, scanInside } from './images_inside.js';

const jobs = {
  mapJson: { name: 'map-json', program: 'gamemap', flags: '--json', what: 'Mapping the tables' },
  mapText: { name: 'map-text', program: 'gamemap', flags: '', what: 'Mapping the tables' },
  roomsDot: { name: 'rooms-dot', program: 'gamemap', flags: '--rooms', what: 'Reading the rooms' },
  roomsJson: { name: 'rooms-json', program: 'gamemap', flags: '--rooms --json', what: 'Reading the rooms' },
  text: (flags) => ({ name: 'text', program: 'gameconv', flags, what: 'Converting' }),
};

let file = null;
let run = null;
let results = {};

// The room JSON reads each room's text and then its items' texts; past the
// slices the worker keeps, that costs a slice read for each, so the rooms of
// a larger image are read when asked for.
function roomsAtOnce() {
  return file.size <= kSliceBytes * kSlicesKept;
}

function start(list) {
  if (run) run.cancel();
  const converting = list.some((job) => job.program === 'gameconv');
  const views = [];
  let text = null;
  let began = 0;
  startProgress(() => {
    run.cancel();
    run = null;
    endProgress('cancelled', 'Cancelled. Choose an image to start again.');
  });
  if (converting) {
    clearEnding();
    clearText();
  }
  run = new WorkerRun(file, list, {
    progress(name, done) {
      const index = list.findIndex((job) => job.name === name);
      showProgress(list[index].what, (index + done) / list.length);
    },
    jobStart(name) {
      if (name === 'text') began = performance.now();
    },
    textOpen() {
      text = new TextBlob();
    },
    text(bytes) {
      const first = text.size === 0;
      text.add(bytes);
      if (first) showTextHead(text.headBlob());
    },
    job(result) {
      results[result.job] = result;
      if (result.job === 'map-text') {
        results.map = showMap(results['map-json'], result, file.name);
        showEngine(results.map);
        offerOptions(!isDatabaseText(results.map));
      } else if (result.job === 'rooms-dot' && !roomsAtOnce()) {
        views.push(showRooms(result, null, file.name, results.map));
        offerRooms(() => start([jobs.roomsJson]));
      } else if (result.job === 'rooms-json') {
        views.push(showRooms(results['rooms-dot'], result, file.name, results.map));
      } else if (result.job === 'text' && isDatabaseText(results.map)) {
        // gameconv reads game images only: nothing of its run applies.
      } else if (result.job === 'text') {
        result.text = text && text.whole();
        result.textHead = text && text.headBlob();
        result.seconds = (performance.now() - began) / 1000;
        views.push(showText(result, file.name, list[list.length - 1].flags));
        showEnding(result);
        recordConversion({ seconds: result.seconds, heap: result.heap, read: result.read });
      }
    },
    async done() {
      run = null;
      await Promise.all(views);
      if (holdsImagesInside(results.map)) scanInside(file, open);
      else endProgress('done', 'Done.');
    },
    failed(message) {
      run = null;
      endProgress('failed', failureWords(message));
    },
  });
}

// The map jobs of the chosen file that have not yet ended, then gameconv.
function jobsLeft() {
  const maps = [jobs.mapJson, jobs.mapText, jobs.roomsDot];
  if (roomsAtOnce()) maps.push(jobs.roomsJson);
  return [...maps.filter((job) => !results[job.name]), jobs.text(conversionFlags())];
}

function open(chosen) {
  file = chosen;
  results = {};
  showFile(file);
  clearMap();
  clearRooms();
  start(jobsLeft());
}

function closeImage() {
  if (run) run.cancel();
  run = null;
  file = null;
  for (const id of ['file', 'map', 'rooms', 'text', 'verbose', 'ending']) document.getElementById(id).hidden = true;
}

watchChoice((chosen) => {
  stopSummary();
  clearInside();
  if (chosen.length === 1) {
    clearSummary();
    open(chosen[0]);
  } else {
    closeImage();
    summarise(chosen, (one) => {
      clearInside();
      open(one);
    });
  }
});

// A change of the options during a run starts it again from what is left.
watchOptions(() => {
  if (file) start(jobsLeft());
});
