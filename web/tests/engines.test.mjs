// Every engine and some damaged images, in the page and in the native
// programs on the same file: the text, the status and message, the map and
// the room graph and JSON, without flags and with -v and -s.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { choose, download, text, waitForRun, root } from './browser.js';
import { convertNative, makeImage, runNative } from './programs.js';
import { openPageAndFolder } from './page_session.js';

const seed = (name) => join(root, 'fuzz/seeds', `${name}.recipe`);
const own = (name) => join(root, 'web/tests/images', `${name}.recipe`);

const rows = [
  { shows: 'engine 0 converts whole', recipe: seed('e0_worked') },
  { shows: 'engine 1 with its skip marker', recipe: seed('e1_skip') },
  { shows: 'engine 2 with packed actions', recipe: seed('e2_packed') },
  { shows: 'engine 3 with fewer stored records than actions', recipe: seed('e3_small') },
  { shows: 'engine 4 is refused after its header block', recipe: seed('e4_nort') },
  { shows: 'engine 4 found by its second marker', recipe: seed('e4_save') },
  { shows: 'a text that the end of the file cuts', recipe: seed('cut_text') },
  { shows: 'item locations that the end of the file cuts', recipe: seed('cut_locations') },
  { shows: 'a room count past the end of the file', recipe: own('counts_past_end') },
  { shows: 'a table before the start of the file', recipe: own('nouns_before_start') },
  { shows: 'trailing bytes after the item locations', recipe: own('trailing_bytes') },
  { shows: 'counts that ask for gigabytes of vocabulary', recipe: own('vocabulary_of_gigabytes') },
];

let page, work, close;
const heaps = new Set();
before(async () => ({ page, work, close } = await openPageAndFolder()));
after(() => close());

// -s first: while it is ticked, -v is ticked and held.
async function setFlags(flags) {
  for (const [box, on] of [['#option-headers', flags === '-s'], ['#option-verbose', flags !== '']]) {
    if ((await page.$eval(box, (b) => b.checked)) !== on) {
      await page.click(box);
      await waitForRun(page);
    }
  }
}

// What the page shows of gameconv's run, as the native run gives it.
async function pageConversion(flags) {
  const shown = !(await page.$eval('#text', (s) => s.hidden));
  return {
    status: Number(await text(page, '#ending-status')),
    out: flags ? (await text(page, '#verbose-lines')) + (await text(page, '#ending-message'))
               : await text(page, '#ending-message'),
    err: '',
    text: shown ? (await download(page, '#save-text')).bytes : null,
  };
}

for (const row of rows) {
  test(row.shows, async (t) => {
    const image = makeImage(row.recipe, work.dir);
    await setFlags('');
    await choose(page, image);

    await t.test('text, status and message', async () => {
      assert.deepEqual(await pageConversion(''), convertNative('', image));
      // The room JSON may be read after the text; no flag still shows no progress lines.
      assert.equal(await page.$eval('#verbose', (s) => s.hidden), true, 'the progress lines');
      heaps.add(await page.$eval('#run-state', (s) => s.dataset.heap));
    });
    await t.test('map JSON, DOT and room JSON', async () => {
      // The rooms' map is shown first, then the graph: the DOT saved is the view's.
      await page.click('#view-map');
      const roomMap = runNative('gamemap', ['--map'], image);
      assert.equal((await download(page, '#save-dot')).bytes.toString('utf8'), roomMap.out, '--map');
      await page.click('#view-graph');
      for (const [selector, args] of [['#save-map-json', ['--json']], ['#save-dot', ['--rooms']],
                                      ['#save-rooms-json', ['--rooms', '--json']]]) {
        const native = runNative('gamemap', args, image);
        assert.equal((await download(page, selector)).bytes.toString('utf8'), native.out, args.join(' '));
      }
      const map = JSON.parse(runNative('gamemap', ['--json'], image).out);
      const cells = await page.$$eval('#map-table tbody tr', (trs) =>
        trs.map((tr) => [...tr.children].map((cell) => cell.textContent)));
      assert.deepEqual(cells.slice(0, map.tables.length), map.tables.map((r) =>
        [r.table, r.start, r.end, r.size, r.entries, r.intact, r.state].map(String)));
      const summary = runNative('gamemap', [], image);
      assert.ok(summary.out.startsWith(await text(page, '#map-summary')));
      assert.ok(summary.out.endsWith(`${await text(page, '#map-closing')}\n`));
    });
    for (const flags of ['-v', '-s']) {
      await t.test(`${flags}: text, status, progress lines and message`, async () => {
        await setFlags(flags);
        assert.deepEqual(await pageConversion(flags), convertNative(flags, image));
        assert.equal(await page.$eval('#verbose', (s) => s.hidden), false, 'the progress lines');
      });
    }
  });
}

test('whatever the counts ask for, the memory stays where it was', () => {
  assert.equal(heaps.size, 1, [...heaps].join(', '));
});

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
