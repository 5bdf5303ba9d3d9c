// What the room graph and panel say of rooms and lists not read: how many
// rooms were read of those the header counts and why nothing or only part
// is drawn, in gamemap's own words; a list that was not read says so and
// is never shown as empty.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { choose, text, waitForRun, root } from './browser.js';
import { convertNative, makeImage, makeImageFrom, runNative } from './programs.js';
import { openPageAndFolder } from './page_session.js';

const example = join(root, 'examples/lighthouse.recipe');
const seed = (name) => join(root, 'fuzz/seeds', `${name}.recipe`);

let page, work, close;
before(async () => ({ page, work, close } = await openPageAndFolder()));
after(() => close());

// The example's database text, its lines changed by edit.
function exampleText(name, edit) {
  const lines = convertNative('', makeImage(example, work.dir, 'example.gam')).text.toString('latin1').split('\n');
  const path = join(work.dir, name);
  writeFileSync(path, edit(lines).join('\n'), 'latin1');
  return path;
}

// The reason of gamemap's "nothing to draw" note on the file.
const nothingNative = (path) => runNative('gamemap', ['--rooms'], path).err.match(/nothing to draw: (.*)/)[1];

const rows = [
  {
    shows: 'a text whose header counts 2147483647 rooms and whose reading stops at room 5',
    file: () => exampleText('counted.txt', (lines) => lines.map((line, k) => (k === 4 ? ' 2147483647 ' : line))),
    graph: /^The reading stops at line 106: expected a number in the room block .*\. 4 rooms read of the 2147483647 that the header counts; the header's count is too many to draw here, and the DOT holds the 4 rooms read\.$/,
  },
  {
    shows: 'an image of all counts 65535, cut in its actions',
    file: () => makeImageFrom(['engine 0', 'wordlength 3', ...[1, 2, 3, 4, 5, 6].map((e) => `entry ${e} 65535`),
                               'action 150 4 0 0 0 0 300 0', 'word "GO" "ROPE"', 'room 0 0 0 0 0 0 ""',
                               'message "M"', 'item 1 "Old rope"', ''].join('\n'), work.dir, 'counts.gam'),
    nothing: true, graph: /Not one of the 65535 rooms that the header counts was read\.$/,
  },
  {
    shows: 'a file of 16 MiB of markers',
    file: () => {
      const path = join(work.dir, 'markers.bin');
      writeFileSync(path, Buffer.alloc(16 << 20, 'NORT'));
      return path;
    },
    nothing: true, graph: /Not one of the \d+ rooms that the header counts was read\.$/,
  },
  {
    shows: 'an Ostrabane image of no rooms', file: () => makeImage(seed('e4_nort'), work.dir),
    nothing: true, graph: /^Nothing to draw: cannot convert Ostrabane engine\.$/,
  },
  {
    shows: 'an Ostrabane image whose header counts 65535 rooms', file: () => makeImage(seed('e4_save'), work.dir),
    nothing: true, graph: /^Nothing to draw: cannot convert Ostrabane engine\./,
  },
  {
    shows: 'an image cut in its messages: the rooms drawn, the items not read',
    file: () => makeImageFrom(`${readFileSync(example, 'utf8')}\nsize 6000\n`, work.dir, 'cut.gam'),
    graph: /^$/, nodes: 4, items: /^not read: the file ends before the item texts$/,
  },
  {
    shows: 'a text that stops in its messages: the items not read',
    file: () => exampleText('stops.txt', (lines) => lines.slice(0, 108)),
    graph: /^The reading stops at line 108: [^.]* in the message block \(message 2 of 5\)\.$/, nodes: 4, items: /^not read: the text stops before its items block$/,
  },
  {
    shows: 'the whole example: its items listed',
    file: () => makeImage(example, work.dir, 'whole.gam'),
    graph: /^$/, nodes: 4, items: /^Driftwood$/,
  },
];

for (const row of rows) {
  test(row.shows, { timeout: 120000 }, async () => {
    const path = row.file();
    await choose(page, path);
    assert.equal(await waitForRun(page), 'done');
    const words = await page.$$eval('#room-graph > p', (ps) => ps.map((p) => p.textContent).join(' '));
    assert.match(words, row.graph);
    if (row.nothing) assert.ok(words.includes(`Nothing to draw: ${nothingNative(path)}.`), words);
    // Room nodes alone: gamemap adds a note of what was not read.
    const nodes = await page.$$eval('#room-graph .node title', (ts) => ts.filter((t) => /^r\d+$/.test(t.textContent)).length);
    assert.equal(nodes, row.nodes || 0);
    if (row.items) {
      const items = await page.$eval('#room-panel', (panel) => {
        const heading = [...panel.querySelectorAll('h3')].find((h) => h.textContent === 'Items');
        const parts = [];
        for (let next = heading.nextElementSibling; next; next = next.nextElementSibling) parts.push(next.textContent);
        return parts.join(' ');
      });
      assert.match(items, row.items);
    }
  });
}

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
