// Long room texts: the panel lays out the first part of a text and says how
// much more there is, and saves it whole; a run that stops says in a
// sentence what stopped and why, never in the module's own words.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { choose, download, text, waitForRun } from './browser.js';
import { runNative } from './programs.js';
import { openPageAndFolder } from './page_session.js';
import { longRoom } from './long_inputs.js';
import { failureWords } from '../src/run_failure.js';

let page, work, close;
before(async () => ({ page, work, close } = await openPageAndFolder()));
after(() => close());

// What the module and the browser say when a run stops, and the job it
// stops in: the page's sentence names the job and the reason, and holds
// none of their words.
const failures = [
  { message: 'RuntimeError: Aborted(). Build with -s ASSERTIONS=1 for more info.', job: 'rooms-json',
    words: /^Reading the rooms stopped: it needs more memory than the page may give a program \(256 MiB\)\. On the command line, gamemap --rooms --json does the same work with the machine's memory\.$/ },
  { message: 'Uncaught RuntimeError: Aborted(Cannot enlarge memory arrays to size 270000000 bytes)', job: 'text',
    words: /^The conversion stopped: it needs more memory/ },
  { message: 'RangeError: Array buffer allocation failed', job: null, words: /^The run stopped: it needs more memory/ },
  { message: 'RangeError: Invalid typed array length: 68719476736', job: 'build',
    words: /^The build stopped: it needs more memory than the page may give a program \(256 MiB\)\. On the command line, gamebuild does the same work with the machine's memory\.$/ },
  { message: 'NotFoundError: A requested file or directory could not be found', job: 'build',
    words: /^The file changed or can no longer be read: choose it again\.$/ },
  { message: 'RuntimeError: unreachable', job: 'map-json', words: /^Mapping the tables stopped before its end/ },
  { message: 'NotReadableError: The requested file could not be read', job: 'text',
    words: /^The file changed or can no longer be read: choose it again\.$/ },
];

test("a run that stops is told in the page's words", () => {
  const error = console.error;
  console.error = () => {};
  try {
    for (const row of failures) {
      const words = failureWords(row.message, row.job);
      assert.match(words, row.words, row.message);
      assert.doesNotMatch(words, /RuntimeError|Aborted|ASSERTIONS|NotReadableError|NotFoundError|RangeError|unreachable/, row.message);
    }
  } finally {
    console.error = error;
  }
});

// A run that needs more memory than the page gives names the job that
// stopped and the command line that does its work: the same program, with
// the same flags as the page's run.
const commands = [
  { job: 'map-json', what: 'Mapping the tables', command: 'gamemap --json' },
  { job: 'map-text', what: 'Mapping the tables', command: 'gamemap' },
  { job: 'rooms-dot', what: 'Drawing the room graph', command: 'gamemap --rooms' },
  { job: 'rooms-json', what: 'Reading the rooms', command: 'gamemap --rooms --json' },
  { job: 'text', what: 'The conversion', command: 'gameconv' },
  { job: 'summary', what: 'Summing up the file', command: 'gamemap --summary' },
  { job: 'scan', what: 'Looking for game images inside', command: 'gamemap --scan' },
  { job: 'extract', what: 'Taking out the game images', command: 'gamemap --extract' },
  { job: 'build', what: 'The build', command: 'gamebuild' },
];

test('a run stopped for memory names the command that does its work', () => {
  const error = console.error;
  console.error = () => {};
  try {
    for (const row of commands) {
      assert.equal(failureWords('RuntimeError: Aborted(OOM)', row.job),
                   `${row.what} stopped: it needs more memory than the page may give a program (256 MiB). ` +
                   `On the command line, ${row.command} does the same work with the machine's memory.`, row.job);
    }
    // A job the page does not know names none.
    assert.equal(failureWords('RuntimeError: Aborted(OOM)', null),
                 'The run stopped: it needs more memory than the page may give a program (256 MiB).');
  } finally {
    console.error = error;
  }
});

// The panel of the room with the long text, chosen from the list.
async function chooseLong(image) {
  const native = JSON.parse(runNative('gamemap', ['--rooms', '--json'], image).out).rooms;
  const long = native.find((room) => room.text.startsWith('long'));
  await page.select('#room-list', String(long.room));
  return long;
}

test('a room text of 4 MiB: its first part shown, how much more said, saved whole', { timeout: 120000 }, async () => {
  const image = longRoom(work.dir, 'four', 4 << 20);
  await choose(page, image);
  assert.equal(await waitForRun(page), 'done');
  const long = await chooseLong(image);
  const shown = await page.$eval('#room-panel pre.room-text', (pre) => pre.textContent);
  assert.ok(shown.length > 0 && shown.length <= 65536, `the panel lays out ${shown.length} characters`);
  assert.ok(long.text.startsWith(shown));
  const more = await text(page, '#room-panel .room-text-more');
  const count = (n) => n.toLocaleString('en');
  assert.match(more, new RegExp(`^The first ${count(shown.length)} characters of ${count(long.text.length)}; ` +
                                `${count(long.text.length - shown.length)} more are not shown here\\.`));
  const saved = await download(page, '#room-panel .room-text-more button');
  assert.equal(saved.name, `four-room-${long.room}.txt`);
  assert.ok(saved.bytes.equals(Buffer.from(long.text, 'utf8')), 'the text saved whole');
  // A short text is shown whole, with nothing more to say.
  await page.select('#room-list', '1');
  assert.equal(await page.$$eval('#room-panel .room-text-more', (ps) => ps.length), 0);
});

test('a room text of 100 MiB: read and shown in part, or a sentence says what stopped', { timeout: 300000 }, async () => {
  const image = longRoom(work.dir, 'hundred', 100 << 20);
  await choose(page, image);
  assert.equal(await waitForRun(page), 'done');
  await page.click('#read-rooms');
  const state = await waitForRun(page, 240000);
  const words = await text(page, '#run-state');
  assert.doesNotMatch(words, /RuntimeError|Aborted|ASSERTIONS/);
  if (state === 'failed') {
    assert.match(words, /^Reading the rooms stopped: it needs more memory than the page may give a program/);
  } else {
    assert.equal(state, 'done');
    await chooseLong(image);
    assert.match(await text(page, '#room-panel .room-text-more'), /more are not shown here/);
  }
});

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
