// The room panel: an image whose room tables are small has its rooms read
// with its map, however large the file, so the list and the drawn graph
// answer at once; one whose room tables are large offers to read them, and
// reading them gives the same panel. The room texts are the native room
// JSON's. The DOT of a graph too large to draw is made when it is
// downloaded, and is the native one; the map's too.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { choose, download, text, waitForRun } from './browser.js';
import { makeImageFrom, runNative } from './programs.js';
import { openPageAndFolder } from './page_session.js';

let page, work, close;
before(async () => ({ page, work, close } = await openPageAndFolder()));
after(() => close());

// An engine-0 game of rooms rooms in a row (north to the next, south to the
// one before), each text roomLength bytes; messages texts of messageLength
// bytes; an item in each of the first three rooms. Written as bytes: the
// large recipes would take minutes a letter at a time.
function rowOfRooms({ rooms, roomLength, messages, messageLength }) {
  const lines = ['engine 0', 'wordlength 4', 'action 150 4 0 0 0 0 300 0', 'word "GO" "NORTH"'];
  const filler = (length, letter) => letter.repeat(length);
  for (let n = 0; n < rooms; ++n) {
    const north = n + 1 < rooms ? n + 1 : 0;
    const south = n > 0 ? n - 1 : 0;
    lines.push(`room ${north} ${south} 0 0 0 0 "room ${n} ${filler(roomLength, 'r')}"`);
  }
  const head = Buffer.from(lines.join('\n') + '\n');
  const message = Buffer.from(`message "${filler(messageLength, 'm')}"\n`);
  const items = Buffer.from([1, 2, 3].map((n) => `item ${n} "the thing in room ${n}"\n`).join(''));
  return Buffer.concat([head, ...Array(messages).fill(message), items]);
}

// The panel's room text, as the page shows it; a long one, whose first part
// the panel shows, as its button saves it whole.
async function panelText() {
  const shown = await page.$eval('#room-panel pre.room-text', (pre) => pre.textContent);
  if (!(await page.$('#room-panel .room-text-more button'))) return shown;
  const whole = (await download(page, '#room-panel .room-text-more button')).bytes.toString('utf8');
  assert.ok(whole.startsWith(shown), 'the panel shows the start of the text');
  return whole;
}
const nativeRooms = (image) => JSON.parse(runNative('gamemap', ['--rooms', '--json'], image).out).rooms;

const rows = [
  {
    shows: 'five rooms in a file of 136 MiB: read at once, the graph answers a click',
    game: { rooms: 5, roomLength: 40, messages: 2180, messageLength: 65536 }, atOnce: true,
  },
  {
    shows: '640 rooms of 64 KiB: read when asked for, then the list answers',
    game: { rooms: 640, roomLength: 65536, messages: 1, messageLength: 10 }, atOnce: false,
  },
];

rows.forEach((row, k) => {
  test(row.shows, { timeout: 300000 }, async () => {
    const image = makeImageFrom(rowOfRooms(row.game), work.dir, `rooms-${k}.gam`);
    if (row.atOnce) assert.ok(statSync(image).size > 128 << 20, 'the file is larger than the old bound');
    await choose(page, image);
    assert.equal(await waitForRun(page), 'done');
    const offered = await page.$eval('#read-rooms', (b) => !b.hidden);
    assert.equal(offered, !row.atOnce, 'the button that reads the rooms');
    assert.equal(await page.$eval('#room-list', (s) => s.disabled), !row.atOnce);
    if (!row.atOnce) {
      await page.click('#read-rooms');
      assert.equal(await waitForRun(page), 'done');
      assert.equal(await page.$eval('#room-list', (s) => s.disabled), false);
    }
    const native = nativeRooms(image);
    await page.click('#view-graph');
    assert.equal(await page.$$eval('#room-list option', (options) => options.length), native.length);
    if (row.atOnce) {
      const titles = await page.$$eval('#room-graph .node title', (ts) => ts.map((t) => t.textContent));
      assert.deepEqual(titles, native.map((room) => `r${room.room}`));
      await (await page.$$('#room-graph .node'))[2].click();
      assert.equal(await page.$eval('#room-list', (s) => s.value), String(native[2].room));
      assert.match(await text(page, '#room-panel'), new RegExp(`^Room ${native[2].room}in the file`));
      assert.equal(await panelText(), native[2].text);
    } else {
      await page.select('#room-list', String(native[2].room));
      assert.equal(await panelText(), native[2].text);
      assert.match(await text(page, '#room-graph'), new RegExp(`^${native.length} rooms: too many to draw`));
    }
    const dot = await download(page, '#save-dot');
    assert.equal(dot.name, `rooms-${k}.dot`);
    assert.equal(dot.bytes.toString('utf8'), runNative('gamemap', ['--rooms'], image).out);
    assert.equal(await waitForRun(page), 'done');
    // The map's, too large to draw as well, is made when it is downloaded.
    await page.click('#view-map');
    const map = await download(page, '#save-dot');
    assert.equal(map.name, `rooms-${k}.map.dot`);
    assert.equal(map.bytes.toString('utf8'), runNative('gamemap', ['--map'], image).out);
    assert.equal(await waitForRun(page), 'done');
  });
});

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
