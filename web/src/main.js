// The page: a chosen image goes to worker runs of gamemap and gameconv, side
// by side, and each result to its view. Changing -v or -s runs gameconv
// alone again.
// Several chosen at once give a summary of each first (several_files.js);
// a file that holds game images inside lists them and opens the first
// (images_inside.js).
import { watchChoice } from './choose_file.js';
import { WorkerRun, startSpares, readers } from './worker_client.js';
import { TextBlob } from './text_blob.js';
import { keptBytes } from './file_slices.js';
import { roomTablesSmall } from './room_tables.js';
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

// The jobs of one lane run one after the other in a worker, the lanes side
// by side (worker_client.js).
const jobs = {
  mapJson: { name: 'map-json', program: 'gamemap', flags: '--json', what: 'Mapping the tables', lane: 'map' },
  mapText: { name: 'map-text', program: 'gamemap', flags: '', what: 'Mapping the tables', lane: 'map' },
  roomsDot: { name: 'rooms-dot', program: 'gamemap', flags: '--rooms', what: 'Reading the rooms', lane: 'rooms' },
  roomsJson: { name: 'rooms-json', program: 'gamemap', flags: '--rooms --json', what: 'Reading the rooms',
               lane: 'room-json' },
  text: (flags) => ({ name: 'text', program: 'gameconv', flags, what: 'Converting', lane: 'text' }),
};

let file = null;
let run = null;
let results = {};

// Known once the JSON map has come.
function roomsAtOnce() {
  return results['map-json'] !== undefined && roomTablesSmall(results['map-json'].out);
}

// The room graph once its DOT and the map have come, with the room JSON
// where the rooms are read at once; otherwise they are read when asked for.
function showRoomsIfReady(views) {
  const dot = results['rooms-dot'];
  if (!dot || !results.map) return;
  const json = results['rooms-json'];
  if (json) {
    views.push(showRooms(dot, json, file.name, results.map));
  } else if (!roomsAtOnce()) {
    views.push(showRooms(dot, null, file.name, results.map));
    offerRooms(() => start([jobs.roomsJson]));
  }
}

function start(list) {
  if (run) run.cancel();
  const converting = list.some((job) => job.program === 'gameconv');
  const views = [];
  let text = null;
  let began = 0;
  const done = {};
  // gameconv's run, shown once the map has told whether the file is a game
  // image; the lanes may end in any order.
  let conversion = null;
  const showConversion = () => {
    if (!conversion || !results.map) return;
    const result = conversion;
    conversion = null;
    // gameconv reads game images only: nothing of its run applies.
    if (isDatabaseText(results.map)) return;
    result.text = text && text.whole();
    result.textHead = text && text.headBlob();
    views.push(showText(result, file.name, list.find((job) => job.name === 'text').flags));
    showEnding(result);
    recordConversion({
      seconds: result.seconds, heap: result.heap, read: result.read,
      kept: keptBytes(file.size, navigator.deviceMemory, readers),
    });
  };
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
    progress(name, part) {
      done[name] = part;
      const sum = Object.values(done).reduce((a, b) => a + b, 0);
      showProgress(list.find((job) => job.name === name).what, sum / list.length);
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
      if (result.job === 'map-json' && roomsAtOnce() && !list.includes(jobs.roomsJson)) {
        list.push(jobs.roomsJson);
        run.add([jobs.roomsJson]);
      } else if (result.job === 'map-text') {
        results.map = showMap(results['map-json'], result, file.name);
        showEngine(results.map);
        offerOptions(!isDatabaseText(results.map));
        showRoomsIfReady(views);
        showConversion();
      } else if (result.job === 'rooms-dot' || result.job === 'rooms-json') {
        showRoomsIfReady(views);
      } else if (result.job === 'text') {
        result.seconds = (performance.now() - began) / 1000;
        conversion = result;
        showConversion();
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

// data-workers-ready on the body once the first run's workers are ready.
startSpares().then(() => {
  document.body.dataset.workersReady = '';
});

// A change of the options during a run starts it again from what is left.
watchOptions(() => {
  if (file) start(jobsLeft());
});
