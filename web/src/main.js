// The page: a chosen image goes to worker runs of gamemap and gameconv, side
// by side, and each result to its view. Changing -v or -s runs gameconv
// alone again.
// Several chosen at once give a summary of each first (several_files.js);
// a file that holds game images inside lists them and opens the first
// (images_inside.js); an archive shows its members and the images in them
// (archive_members.js).
import { watchChoice } from './choose_file.js';
import { WorkerRun, startSpares, readers } from './worker_client.js';
import { TextBlob } from './text_blob.js';
import { keptBytes } from './file_slices.js';
import { roomPlan } from './room_tables.js';
import { showFile, showEngine, isDatabaseText } from './file_view.js';
import { startProgress, showProgress, endProgress, recordConversion } from './progress_view.js';
import { clearEnding, showEnding } from './ending_view.js';
import { clearText, showTextHead, showText } from './text_view.js';
import { clearMap, showMap } from './table_map_view.js';
import { clearRooms, showRooms, offerRooms, prepareGraphs } from './room_graph_view.js';
import { conversionFlags, offerOptions, watchOptions } from './conversion_options.js';
import { failureWords } from './run_failure.js';
import { summarise, stopSummary } from './several_files.js';
import { clearSummary } from './summary_view.js';
import { clearInside, holdsImagesInside, scanInside } from './images_inside.js';
import { watchBuild } from './build_view.js';
import { holdsMembers, showArchive, stopArchive } from './archive_members.js';

// The jobs of one lane run one after the other in a worker, the lanes side
// by side (worker_client.js).
const jobs = {
  mapJson: { name: 'map-json', program: 'gamemap', flags: '--json', what: 'Mapping the tables', lane: 'map' },
  mapText: { name: 'map-text', program: 'gamemap', flags: '', what: 'Mapping the tables', lane: 'map-text' },
  roomsDot: { name: 'rooms-dot', program: 'gamemap', flags: '--rooms', what: 'Reading the rooms', lane: 'rooms' },
  roomsMap: { name: 'rooms-map', program: 'gamemap', flags: '--map', what: 'Reading the rooms', lane: 'rooms' },
  roomsJson: { name: 'rooms-json', program: 'gamemap', flags: '--rooms --json', what: 'Reading the rooms',
               lane: 'room-json' },
  text: (flags) => ({ name: 'text', program: 'gameconv', flags, what: 'Converting', lane: 'text' }),
};

let file = null;
let run = null;
let results = {};

// What is read of the rooms with the map (room_tables.js); known once the
// JSON map has come.
function plannedRooms() {
  return results['map-json'] ? roomPlan(results['map-json'].out) : null;
}

// The room jobs that run with the map.
function roomJobs() {
  const plan = plannedRooms();
  if (!plan) return [];
  return [...(plan.drawn ? [jobs.roomsMap, jobs.roomsDot] : []), ...(plan.atOnce ? [jobs.roomsJson] : [])];
}

// Jobs beside the run that goes on, or in one of their own once its
// workers have ended (while its views are still being drawn, say).
function runAlso(more) {
  if (!run || run.over) return start(more);
  for (const job of more) run.list.push(job);
  run.add(more);
}

// The DOT of each view of rooms too many to draw (the map's, the graph's),
// made when it is downloaded.
const dotJobs = { map: jobs.roomsMap, graph: jobs.roomsDot };
let dotWanted = {};
function readDot(view) {
  const job = dotJobs[view];
  if (results[job.name]) return Promise.resolve(results[job.name]);
  return new Promise((made) => {
    const before = dotWanted[job.name];
    dotWanted[job.name] = (result) => {
      if (before) before(result);
      made(result);
    };
    if (!before) runAlso([job]);
  });
}

// The rooms' map and graph once the table map and what the plan reads
// with it have come; the rest is read when asked for.
function showRoomsIfReady(views) {
  const plan = plannedRooms();
  const drawings = { map: results['rooms-map'] || null, graph: results['rooms-dot'] || null };
  const json = results['rooms-json'] || null;
  if (!plan || !results.map || (plan.drawn && !(drawings.map && drawings.graph)) || (plan.atOnce && !json)) return;
  views.push(showRooms(plan.drawn ? drawings : { map: null, graph: null }, json, file.name, results.map, readDot));
  if (!json) offerRooms(() => runAlso([jobs.roomsJson]));
}

function start(list) {
  if (run) run.cancel();
  // This run, while it is the page's: its late steps (the views it waits
  // for) touch nothing once Cancel or another run has taken its place.
  let thisRun = null;
  const mine = () => run !== null && run === thisRun;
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
    result.textHead = text && text.firstBytes();
    views.push(showText(result, file.name, list.find((job) => job.name === 'text').flags));
    showEnding(result);
    recordConversion({
      seconds: result.seconds, heap: result.heap, read: result.read,
      kept: keptBytes(file.size, navigator.deviceMemory, readers),
    });
  };
  startProgress(() => {
    if (run) run.cancel();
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
      if (first) showTextHead(text.firstBytes());
    },
    job(result) {
      if (!mine()) return;
      // An archive's members are not one image: they are shown as several.
      if (result.job === 'map-json' && holdsMembers(result.out)) {
        const archive = file;
        closeImage();
        showArchive(archive, open);
        return;
      }
      results[result.job] = result;
      if (result.job === 'map-json') {
        const more = roomJobs().filter((job) => !list.includes(job) && !results[job.name]);
        if (more.length > 0) runAlso(more);
      }
      // The two maps come in either order.
      const maps = result.job === 'map-json' || result.job === 'map-text';
      if (maps && results['map-json'] && results['map-text']) {
        results.map = showMap(results['map-json'], results['map-text'], file.name);
        showEngine(results.map);
        offerOptions(!isDatabaseText(results.map));
        buildBase();
        showRoomsIfReady(views);
        showConversion();
      } else if (dotWanted[result.job]) {
        dotWanted[result.job](result);
        delete dotWanted[result.job];
      } else if (['rooms-map', 'rooms-dot', 'rooms-json'].includes(result.job)) {
        showRoomsIfReady(views);
      } else if (result.job === 'text') {
        result.seconds = (performance.now() - began) / 1000;
        conversion = result;
        showConversion();
      }
    },
    async done() {
      let failure = null;
      await Promise.all(views).catch((error) => {
        failure = error;
      });
      if (!mine()) return;
      run = null;
      if (failure) endProgress('failed', `The page could not show what was read: ${failure.message}`);
      else if (holdsImagesInside(results.map)) scanInside(file, open);
      else endProgress('done', 'Done.');
    },
    failed(message, job) {
      if (!mine()) return;
      run = null;
      endProgress('failed', failureWords(message, job));
    },
  });
  thisRun = run;
  run.list = list;
}

// The map jobs of the chosen file that have not yet ended, then gameconv.
function jobsLeft() {
  const maps = [jobs.mapJson, jobs.mapText, ...roomJobs()];
  return [...maps.filter((job) => !results[job.name]), jobs.text(conversionFlags())];
}

function open(chosen) {
  file = chosen;
  results = {};
  buildBase();
  dotWanted = {};
  showFile(file);
  clearMap();
  clearRooms();
  start(jobsLeft());
}

function closeImage() {
  if (run) run.cancel();
  run = null;
  file = null;
  buildBase();
  for (const id of ['file', 'map', 'rooms', 'text', 'verbose', 'ending']) document.getElementById(id).hidden = true;
}

watchChoice((chosen) => {
  stopSummary();
  stopArchive();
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

// "Build an image" builds on the image open here unless another is chosen:
// on a file the map has found no database text.
const buildBase = watchBuild(() => (file && results.map && !isDatabaseText(results.map) ? file : null));

// data-workers-ready on the body once the first run's workers are ready;
// Graphviz after them.
startSpares().then(() => {
  document.body.dataset.workersReady = '';
  prepareGraphs();
});

// A change of the options during a run starts it again from what is left.
watchOptions(() => {
  if (file) start(jobsLeft());
});
