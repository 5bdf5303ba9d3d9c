// An archive chosen (gamemap's map names members in it): its members as
// several files are shown, gamemap's summary of each a row, and the game
// images that its scan finds inside them, each opened on its own as the
// file that `gamemap --extract` writes of it, taken out of the module's
// memory; a member's row opens its first image.
import { WorkerRun } from './worker_client.js';
import { startProgress, showProgress, endProgress } from './progress_view.js';
import { failureWords } from './run_failure.js';
import { startSummary, showSummaryLine, showSummaryFailure, offerSummary, clearSummary } from './summary_view.js';
import { clearInside, listImages } from './images_inside.js';

const kFolder = '/extracted';
const kJobs = [
  { name: 'summary', program: 'gamemap', flags: '--summary --json', lane: 'summary' },
  { name: 'scan', program: 'gamemap', flags: '--scan --json', lane: 'scan' },
  { name: 'extract', program: 'gamemap', flags: `--extract ${kFolder}`, collect: kFolder, lane: 'extract' },
];
const kWhat = 'Reading the members';

let run = null;

export function stopArchive() {
  if (run) run.cancel();
  run = null;
}

// Whether gamemap's JSON map (its text) is of an archive's members: the
// map of one file is one document, of the members of one an array of
// them (with one for the archive where it is damaged).
export function holdsMembers(mapJson) {
  try {
    return Array.isArray(JSON.parse(mapJson));
  } catch {
    return false;
  }
}

// The documents of a JSON array that gamemap prints, one a line ("  {...}").
const summaryLines = (out) => out.split('\n').filter((line) => line.startsWith('  {'))
  .map((line) => line.replace(/,$/, ''));

// Each image the scan found, with its member; the scan's JSON is an array
// of the members' documents.
function imagesOf(out) {
  if (out === '') return [];
  const listing = JSON.parse(out);
  // A document of no images names where the archive is damaged.
  return (Array.isArray(listing) ? listing : [listing])
    .flatMap((member) => (member.images || []).map((image) => ({ ...image, member: member.member })));
}

// The files --extract wrote, by the member and offset its lines name:
// "wrote DIR/NAME: engine ..., N bytes from OFFSET (0x...) of ARCHIVE: MEMBER".
function filesOf(archive, result) {
  const byName = new Map(result.files.map(({ name, bytes }) => [name, bytes]));
  const found = new Map();
  for (const line of result.out.split('\n')) {
    const name = line.startsWith(`wrote ${kFolder}/`) ? line.slice(`wrote ${kFolder}/`.length).split(': ')[0] : null;
    const place = line.match(/ bytes from (\d+) \(0x[0-9A-F]+\) of /);
    const of = place && line.indexOf(`${archive}: `, place.index + place[0].length);
    if (!name || !byName.has(name) || !place || of < 0) continue;
    const member = line.slice(of + archive.length + 2);
    found.set(`${member}\n${place[1]}`, new File([byName.get(name)], name));
  }
  return found;
}

// open(file) opens an image of it.
export function showArchive(archive, open) {
  stopArchive();
  clearSummary();
  clearInside();
  const results = {};
  const done = {};
  startProgress(() => {
    stopArchive();
    endProgress('cancelled', 'Cancelled. Choose an image to start again.');
  });
  showProgress(kWhat, 0);
  const mine = new WorkerRun(archive, kJobs, {
    jobStart() {},
    progress(name, part) {
      done[name] = part;
      showProgress(kWhat, Object.values(done).reduce((a, b) => a + b, 0) / kJobs.length);
    },
    textOpen() {},
    text() {},
    job(result) {
      results[result.job] = result;
    },
    done() {
      if (run !== mine) return;
      run = null;
      show(archive, results, open).then(() => {
        const first = document.querySelector('#inside-table tbody button.link');
        if (first) first.click();
        else endProgress('done', 'Done.');
      }, (error) => endProgress('failed', `The page could not show what was read: ${error.message}`));
    },
    failed(message, job) {
      if (run !== mine) return;
      run = null;
      endProgress('failed', failureWords(message, job));
    },
  });
  run = mine;
}

async function show(archive, results, open) {
  const lines = summaryLines(results.summary.out);
  // A document of no member names the archive: where it is damaged.
  const members = lines.map((line) => {
    const document = JSON.parse(line);
    return document.member ?? document.file;
  });
  const images = imagesOf(results.scan.out);
  const files = filesOf(archive.name, results.extract);
  const fileOf = (image) => files.get(`${image.member}\n${image.offset}`);
  const shown = images.filter((image) => fileOf(image) !== undefined);
  const firstOf = (member) => shown.findIndex((image) => image.member === member);
  listImages(archive.name, shown, fileOf, open);
  startSummary(members.map((name) => ({ name })), (k) => {
    // Its row in the images' list, where the list shows it.
    const first = firstOf(members[k]);
    const button = document.querySelector(`#inside-table tbody tr:nth-child(${first + 1}) button.link`);
    if (button) button.click();
    else open(fileOf(shown[first]));
  }, {
    opens: (k) => firstOf(members[k]) >= 0,
    words: `${archive.name}: ${members.length} ${members.length === 1 ? 'member' : 'members'}`,
  });
  await Promise.all(lines.map((line, k) => showSummaryLine(k, line)));
  if (results.summary.err !== '' && lines.length === 0) showSummaryFailure(0, results.summary.err);
  offerSummary(lines);
}
