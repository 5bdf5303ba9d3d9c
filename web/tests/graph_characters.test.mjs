// Room texts that hold characters an SVG cannot hold, as such or as an
// entity that Graphviz passes on: the graph is either drawn whole, its SVG one that parses, or not
// drawn, with a sentence that says why; a parser's error is never shown as
// the drawing. The room list and panel hold the room's own text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { choose, download, waitForRun } from './browser.js';
import { makeImageFrom, runNative } from './programs.js';
import { openPageAndFolder } from './page_session.js';

let page, work, close;
before(async () => ({ page, work, close } = await openPageAndFolder()));
after(() => close());

// Three rooms in a row, the second's text holding the recipe text middle.
const game = (middle) => `engine 0
wordlength 4
action 150 4 0 0 0 0 300 0
word "GO" "NORTH"
room 1 0 0 0 0 0 "hall"
room 2 0 0 0 0 0 "before ${middle} after"
room 0 1 0 0 0 0 "attic"
message "M"
item 1 "lamp"
`;

const rows = [
  { shows: 'U+FFFE', middle: '\\xef\\xbf\\xbe' },
  { shows: 'U+FFFF', middle: '\\xef\\xbf\\xbf' },
  { shows: 'an entity of a character XML cannot hold, &#1;', middle: '&#1;' },
];

const parses = (svg) => page.evaluate((text) =>
  new DOMParser().parseFromString(text, 'image/svg+xml').getElementsByTagName('parsererror').length === 0, svg);

rows.forEach((row, k) => {
  test(`a room text holding ${row.shows}`, async () => {
    const image = makeImageFrom(game(row.middle), work.dir, `characters-${k}.gam`);
    await choose(page, image);
    assert.equal(await waitForRun(page), 'done');
    const shown = await page.$eval('#room-graph', (graph) => ({
      errors: graph.getElementsByTagName('parsererror').length,
      nodes: graph.querySelectorAll('.node').length,
      words: [...graph.querySelectorAll(':scope > p')].map((p) => p.textContent),
    }));
    assert.equal(shown.errors, 0, 'a parser error shown as the drawing');
    const native = JSON.parse(runNative('gamemap', ['--rooms', '--json'], image).out).rooms;
    await page.click('#view-graph');
    const svgOffered = !(await page.$eval('#save-svg', (b) => b.disabled));
    if (shown.nodes > 0) {
      assert.equal(shown.nodes, native.length, 'every room drawn');
      assert.ok(svgOffered);
      assert.ok(await parses((await download(page, '#save-svg')).bytes.toString('utf8')), 'the SVG saved parses');
    } else {
      assert.match(shown.words.join(' '), /^The drawing cannot be shown: a room's text holds a character/);
      assert.equal(svgOffered, false, 'an SVG that does not parse is offered');
    }
    await page.select('#room-list', String(native[0].room));
    const text = await page.$eval('#room-panel pre.room-text', (pre) => pre.textContent);
    assert.equal(text, native[0].text);
  });
});

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
