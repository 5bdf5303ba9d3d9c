// The bundled example in the page: its text, its map, its room graph and
// room panel, and the screenshot for the README.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, choose, download, text, root } from './browser.js';
import { runNative } from './programs.js';

const example = join(root, 'examples/lighthouse.gam');
let chromium, page;

before(async () => {
  chromium = await launch();
  page = await openPage(chromium.browser);
  await page.setViewport({ width: 1100, height: 900 });
  await choose(page, example);
});
after(() => chromium.close());

test('the saved text is byte-identical to examples/lighthouse.txt', async () => {
  const saved = await download(page, '#save-text');
  assert.equal(saved.name, 'lighthouse.txt');
  assert.deepEqual(saved.bytes, readFileSync(join(root, 'examples/lighthouse.txt')));
  const lines = readFileSync(join(root, 'examples/lighthouse.txt'), 'utf8').split('\n');
  assert.equal(await text(page, '#text-head'), lines.slice(0, 60).join('\n'));
});

test('the table map holds the rows of gamemap --json', async () => {
  const native = JSON.parse(runNative('gamemap', ['--json'], example).out);
  const rows = await page.$$eval('#map-table tbody tr', (trs) =>
    trs.map((tr) => [...tr.children].map((cell) => cell.textContent)));
  const expected = native.tables.map((t) =>
    [t.table, t.start, t.end, t.size, t.entries, t.intact, t.state].map(String));
  assert.deepEqual(rows.slice(0, expected.length), expected);
  assert.equal(rows[expected.length][0], 'trailing');
  const stateClasses = await page.$$eval('#map-table tbody td.state', (cells) => cells.map((c) => c.className));
  assert.deepEqual(stateClasses, native.tables.map((t) => `state state-${t.state}`));
  assert.match(await text(page, '#map-closing'), /^conversion  converts every table\nwhole       yes$/);
});

test('the trailing row stands in the columns of the others, its size under size', async () => {
  const native = runNative('gamemap', [], example).out.split('\n').find((line) => line.startsWith('trailing'));
  const columns = await page.$$eval('#map-table thead th', (ths) => ths.length);
  const cells = await page.$$eval('#map-table tbody tr', (trs) =>
    [...trs[trs.length - 1].children].map((cell) => [cell.textContent, getComputedStyle(cell).textAlign]));
  const sizeAlign = await page.$eval('#map-table tbody tr td:nth-child(4)', (cell) => getComputedStyle(cell).textAlign);
  assert.equal(cells.length, columns);
  assert.deepEqual(cells.slice(0, 4).map(([value]) => value), native.split(/\s+/));
  assert.equal(cells[3][1], sizeAlign);
});

test("the SVG has the example's four rooms and three edges", async () => {
  const titles = await page.$$eval('#room-graph .node title', (ts) => ts.map((t) => t.textContent));
  assert.deepEqual(titles, ['r1', 'r2', 'r3', 'r4']);
  assert.equal((await page.$$('#room-graph .edge')).length, 3);
  // A small image's rooms come at once: no button to ask for them.
  assert.equal(await page.$eval('#read-rooms', (b) => getComputedStyle(b).display), 'none');
});

test('a click on room 1 shows its text and its exit to room 2', async () => {
  await page.select('#room-list', '2');
  await page.click('#view-graph');
  const [room1] = await page.$$('#room-graph .node');
  await room1.click();
  const panel = await text(page, '#room-panel');
  assert.match(panel, /^Room 1in the fileon a rocky shore\. A white tower stands to the north/);
  assert.match(panel, /Exitsn: room 2Items/);
  assert.equal(await page.$eval('#room-list', (s) => s.value), '1');
  // The exit's button leads on to room 2.
  await page.click('#room-panel button.link');
  assert.match(await text(page, '#room-panel'), /^Room 2in the fileon a path of crushed shells/);
});

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});

// Drawn into build/, never over the tracked docs/web.png, which fonts of
// another machine would change: ./build.sh screenshot copies it there.
test('a screenshot of the page with the example is drawn into build/web/web.png', async (t) => {
  await page.click('#view-map');
  await page.select('#room-list', '1');
  const drawn = join(root, 'build/web/web.png');
  await page.screenshot({ path: drawn, fullPage: true });
  const png = readFileSync(drawn);
  assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  // The whole page at the window's width, at least the window's height.
  assert.equal(png.readUInt32BE(16), 1100);
  assert.ok(png.readUInt32BE(20) >= 900);
  if (!png.equals(readFileSync(join(root, 'docs/web.png'))))
    t.diagnostic('build/web/web.png differs from docs/web.png: ./build.sh screenshot copies it there');
});
