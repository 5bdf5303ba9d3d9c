// Database texts in the page: the same panels as for an image (the blocks'
// map, the rooms' graph and panel), a text that goes wrong named by its
// line, and nothing of a conversion, which reads game images only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { basename, join } from 'node:path';
import { choose, download, text, waitForRun, root } from './browser.js';
import { convertNative, makeImage, runNative } from './programs.js';
import { openPageAndFolder } from './page_session.js';

let page, work, close, image;
before(async () => {
  ({ page, work, close } = await openPageAndFolder());
  image = makeImage(join(root, 'web/tests/images/harbour.recipe'), work.dir);
});
after(() => close());

// The harbour's text, as gameconv writes it, changed by edit(lines).
function harbourText(name, edit = (lines) => lines) {
  const lines = convertNative('', image).text.toString('latin1').split('\n');
  const path = join(work.dir, name);
  writeFileSync(path, Buffer.from(edit(lines).join('\n'), 'latin1'));
  return path;
}

const cells = (selector) => page.$$eval(`${selector} tr`, (trs) =>
  trs.map((tr) => [...tr.children].map((cell) => cell.textContent)));

const rows = [
  { shows: 'a text as gameconv writes it', make: () => harbourText('harbour.txt'), whole: true },
  { shows: 'the same text with CR LF line ends',
    make: () => harbourText('harbour-crlf.txt', (lines) => lines.map((l, k) => (k < lines.length - 1 ? `${l}\r` : l))),
    whole: true },
  { shows: 'a word where the room block wants a number',
    make: () => harbourText('word.txt', (lines) => {
      const at = lines.findIndex((line) => line.startsWith('"on the quay')) - 3;
      return lines.map((line, k) => (k === at ? 'north' : line));
    }), whole: false },
  { shows: 'a text that ends inside its item block',
    make: () => harbourText('cut.txt', (lines) => lines.slice(0, lines.findIndex((l) => l.startsWith('"Storm')) + 1)),
    whole: false },
];

for (const row of rows) {
  test(row.shows, async (t) => {
    const path = row.make();
    await choose(page, path);
    assert.equal(await waitForRun(page), 'done');
    const map = JSON.parse(runNative('gamemap', ['--json'], path).out);
    assert.equal(map.whole, row.whole, 'the fixture reads as it should');

    await t.test('the blocks as gamemap maps them, a fault by its line', async () => {
      assert.equal(await text(page, '#file-heading'), 'Database text');
      assert.equal(await text(page, '#map-heading'), 'Block map');
      assert.equal(await text(page, '#file-engine-term'), 'kind');
      assert.equal(await text(page, '#file-engine'), `database text, ${map['line ends']} line ends`);
      const shown = await cells('#map-table tbody');
      assert.deepEqual(shown, map.blocks.map((b) =>
        [b.block, b['first line'], b['last line'], b.entries, b.read, b.state].map((v) => (v === null ? '-' : String(v)))));
      const native = runNative('gamemap', [], path);
      assert.ok(native.out.startsWith(await text(page, '#map-summary')));
      assert.ok(native.out.endsWith(`${await text(page, '#map-closing')}\n`));
      if (!row.whole) {
        assert.match(await text(page, '#map-closing'), new RegExp(`:${map.fault.line}: ${map.fault.message.replace(/[()]/g, '\\$&')}`));
      }
      assert.equal((await download(page, '#save-map-json')).bytes.toString('utf8'), runNative('gamemap', ['--json'], path).out);
    });

    await t.test('the rooms, as from the image where the text reads whole', async () => {
      const rooms = runNative('gamemap', ['--rooms', '--json'], path);
      assert.equal((await download(page, '#save-rooms-json')).bytes.toString('utf8'), rooms.out);
      // The DOT saved is the view's: the map's, shown first, then the graph's.
      await page.click('#view-map');
      assert.equal((await download(page, '#save-dot')).bytes.toString('utf8'), runNative('gamemap', ['--map'], path).out);
      await page.click('#view-graph');
      assert.equal((await download(page, '#save-dot')).bytes.toString('utf8'), runNative('gamemap', ['--rooms'], path).out);
      // A room's node is rN; gamemap adds a note of what was not read.
      const drawn = (await page.$$eval('#room-graph .node title', (ts) => ts.map((t) => t.textContent)))
        .filter((title) => /^r\d+$/.test(title));
      // gamemap gives no list (null) where not one room was read.
      const listed = JSON.parse(rooms.out).rooms || [];
      assert.deepEqual(drawn, listed.map((r) => `r${r.room}`));
      if (row.whole) {
        const fromImage = JSON.parse(runNative('gamemap', ['--rooms', '--json'], image).out);
        assert.deepEqual(listed, fromImage.rooms);
        await (await page.$$('#room-graph .node'))[1].click();
        assert.match(await text(page, '#room-panel'), /^Room 2in the filein the harbour master's hut/);
      } else {
        assert.equal(await page.$eval('#room-list', (l) => l.offsetParent === null), listed.length === 0);
        // Above the graph, what gamemap says of the text, the fault's line first.
        const dot = runNative('gamemap', ['--rooms'], path);
        assert.ok(dot.err.startsWith(`gamemap: ${basename(path)}:${map.fault.line}: ${map.fault.message}\n`), dot.err);
        assert.equal(await text(page, '#room-graph p'), `The reading stops at line ${map.fault.line}: ${map.fault.message}.`);
        // And gamemap's note that nothing is drawn, where it gives one.
        const nothing = dot.err.match(/: nothing to draw: (.*)/);
        const words = await page.$$eval('#room-graph > p', (ps) => ps.map((p) => p.textContent));
        if (nothing) assert.equal(words[1], `Nothing to draw: ${nothing[1]}.`);
      }
    });

    await t.test('no conversion: gameconv reads game images only', async () => {
      for (const id of ['ending', 'text', 'verbose']) assert.equal(await page.$eval(`#${id}`, (s) => s.hidden), true, id);
      assert.equal(await page.$eval('#options', (f) => f.disabled), true, 'the conversion options');
    });
  });
}

test('an image after a text: its conversion and options are back', async () => {
  await choose(page, image);
  assert.equal(await page.$eval('#options', (f) => f.disabled), false);
  assert.equal(await page.$eval('#ending', (s) => s.hidden), false);
  assert.equal(await text(page, '#file-heading'), 'Image');
  assert.equal(await text(page, '#map-heading'), 'Table map');
});

test('texts and an image chosen at once: the summary of each', async () => {
  const files = [image, join(work.dir, 'harbour.txt'), join(work.dir, 'word.txt')];
  await choose(page, files);
  assert.equal(await waitForRun(page), 'done');
  const gamemap = join(process.env.GAMECONV_BUILD || join(root, 'build'), 'gamemap');
  const native = spawnSync(gamemap, ['--summary', '--json', ...files.map((f) => basename(f))],
                           { cwd: work.dir, argv0: 'gamemap' }).stdout.toString('utf8');
  assert.equal((await download(page, '#save-summary-json')).bytes.toString('utf8'), native);
  const shown = await cells('#summary-table tbody');
  assert.deepEqual(shown.map((row) => [row[0], row[2], row[3]]), JSON.parse(native).map((o) =>
    [o.file, o.engine ? `${o.engine.number} (${o.engine.name})` : o.kind, o.state]));
  assert.match(shown[2][5], /^line \d+: expected a number in the room block/);
});

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
