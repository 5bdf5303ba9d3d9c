// The text of an image that does not convert whole: beside "Save the text"
// the page says it is the text of a damaged game, with gameconv's reason;
// the text of a whole image says nothing of the kind.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { choose, waitForRun, root } from './browser.js';
import { convertNative, makeImage, makeImageFrom } from './programs.js';
import { openPageAndFolder } from './page_session.js';

const example = join(root, 'examples/lighthouse.recipe');
const seed = (name) => join(root, 'fuzz/seeds', `${name}.recipe`);

let page, work, close;
before(async () => ({ page, work, close } = await openPageAndFolder()));
after(() => close());

const rows = [
  { shows: 'an image cut in its messages',
    image: () => makeImageFrom(`${readFileSync(example, 'utf8')}\nsize 6000\n`, work.dir, 'cut.gam') },
  { shows: 'an image cut in a room text', image: () => makeImage(seed('cut_text'), work.dir) },
  { shows: 'an image cut in its item locations', image: () => makeImage(seed('cut_locations'), work.dir) },
  { shows: 'an image of an engine that does not convert', image: () => makeImage(seed('e4_nort'), work.dir) },
  { shows: 'a whole image', image: () => makeImage(example, work.dir) },
];

for (const row of rows) {
  test(row.shows, async () => {
    const image = row.image();
    await choose(page, image);
    assert.equal(await waitForRun(page), 'done');
    const native = convertNative('', image);
    assert.notEqual(native.text, null, 'gameconv writes a text');
    const shown = await page.$eval('#text-damage', (p) => (p.hidden || p.offsetParent === null ? null : p.textContent));
    if (native.status === 0) {
      assert.equal(shown, null);
    } else {
      const reason = native.out.trim().split('\n').pop().replace(/^gameconv: /, '');
      assert.equal(shown, `This is the text of a damaged game, not the whole game: gameconv ended with status ` +
        `${native.status} (${reason}), and what it could not read from the image stands in it as -1 or as empty texts.`);
    }
  });
}

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
