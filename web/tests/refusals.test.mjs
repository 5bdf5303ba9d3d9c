// Files that no engine claims: the page shows gameconv's message and status
// and gamemap's reason, nothing else, and refuses a file of any size at once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { writeFileSync } from 'node:fs';
import { choose, text, root } from './browser.js';
import { convertNative, makeImage, unclaimedFile } from './programs.js';
import { openPageAndFolder } from './page_session.js';

let page, work, close;
before(async () => ({ page, work, close } = await openPageAndFolder()));
after(() => close());

const rows = [
  { shows: 'an image without an engine marker',
    make: (dir) => makeImage(join(root, 'fuzz/seeds/unknown.recipe'), dir) },
  { shows: 'an empty file', make: (dir) => {
    writeFileSync(join(dir, 'empty.gam'), '');
    return join(dir, 'empty.gam');
  } },
  { shows: 'a GiB of random bytes', make: (dir) => unclaimedFile(join(dir, 'random.bin'), 1 << 30) },
];

for (const row of rows) {
  test(row.shows, async () => {
    const image = row.make(work.dir);
    await choose(page, image);
    const native = convertNative('', image);
    assert.equal(Number(await text(page, '#ending-status')), native.status);
    assert.equal(await text(page, '#ending-message'), native.out);
    // gameconv leaves no text, or an empty file where its output was opened.
    assert.equal(await page.$eval('#text', (s) => s.hidden), native.text === null);
    if (native.text !== null) assert.equal(await text(page, '#text-size'), `${native.text.length} bytes`);
    // Refused at once: the page read no further than the markers' blocks.
    const read = Number(await page.$eval('#run-state', (s) => s.dataset.read));
    assert.ok(read <= 8 << 20, `read ${read} bytes`);
    assert.equal(await text(page, '#file-engine'), 'none');
    assert.deepEqual(await page.$$('#room-graph .node'), []);
    assert.equal(await page.$eval('#rooms-heading', (h) => h.closest('section').querySelector('#room-list').disabled), true);
    // What does not apply to a file of no engine is not shown: no rooms, no
    // room list or downloads, no table or its legend.
    for (const id of ['rooms', 'map-box', 'map-legend']) {
      assert.equal(await page.$eval(`#${id}`, (e) => e.offsetParent === null), true, id);
    }
    assert.equal(await page.$eval('#map-summary', (e) => e.offsetParent === null), false);
  });
}

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
