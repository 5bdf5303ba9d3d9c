// Lists of any length: a file of 200,000 images inside and a database text
// of 1,000,001 rooms are shown a window at a time, their counts said and
// every entry reachable; and Cancel, or another file chosen, while a run
// waits for its graph leaves nothing of that run behind.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, choose, download, text, waitForRun, root } from './browser.js';
import { makeImage, runNative, workDir } from './programs.js';
import { imagesInside, manyRooms } from './long_inputs.js';

let chromium, page, work;
const pages = [];
before(async () => {
  work = workDir();
  chromium = await launch();
  page = await openPage(chromium.browser);
  pages.push(page);
});
after(async () => {
  await chromium.close();
  work.remove();
});

// The window's words, and its entries as shown.
const windowWords = (section) => page.$eval(`${section} .list-window span`, (s) => s.textContent);
async function goTo(section, number) {
  await page.$eval(`${section} .list-window input`, (input, value) => { input.value = value; }, String(number));
  await page.click(`${section} .list-window button:last-child`);
}

test('200,000 images inside are listed a window at a time, each reachable and saved', async () => {
  const file = imagesInside(work.dir, 200000);
  const scan = JSON.parse(runNative('gamemap', ['--scan', '--json'], file).out);
  const found = (Array.isArray(scan) ? scan[0] : scan).images;
  assert.equal(found.length, 200000);
  await choose(page, file);
  assert.equal(await waitForRun(page), 'done');
  assert.equal(await text(page, '#inside-count'), 'many.bin holds 200000 game images.');
  assert.equal(await windowWords('#inside'), 'images 1 to 500 of 200000');
  const offsets = () => page.$$eval('#inside-table tbody th', (ths) => ths.map((th) => Number(th.textContent.split(' ')[0])));
  assert.deepEqual(await offsets(), found.slice(0, 500).map((image) => image.offset));
  assert.equal(await text(page, '#file-name'), `many@${found[0].offset}.gam`);
  await page.click('#inside .list-window button:nth-of-type(2)');
  assert.deepEqual(await offsets(), found.slice(500, 1000).map((image) => image.offset));
  await goTo('#inside', 200000);
  assert.equal(await windowWords('#inside'), 'images 199501 to 200000 of 200000');
  assert.deepEqual(await offsets(), found.slice(199500).map((image) => image.offset));
  const last = found[found.length - 1];
  const saved = await download(page, '#inside-table tbody tr:last-child button.save-image');
  assert.equal(saved.name, `many@${last.offset}.gam`);
  assert.deepEqual(saved.bytes, readFileSync(file).subarray(last.offset, last.offset + last.extent));
  await page.click('#inside-table tbody tr:last-child button.link');
  assert.equal(await waitForRun(page), 'done');
  assert.equal(await text(page, '#file-name'), `many@${last.offset}.gam`);
});

test('a database text of 1,000,001 rooms is mapped, and its rooms read when asked for and listed a window at a time', async () => {
  const file = manyRooms(work.dir, 1000000);
  const map = runNative('gamemap', ['--json'], file);
  // Read to its end, though no image could hold its counts and exits.
  assert.equal(JSON.parse(map.out).fault, null);
  await choose(page, file);
  assert.equal(await waitForRun(page, 90000), 'done');
  assert.equal((await download(page, '#save-map-json')).bytes.toString('utf8'), map.out);
  // 43 MB of text: its rooms are read when asked for, as a large image's.
  assert.equal(await page.$eval('#read-rooms', (b) => b.hidden), false);
  await page.click('#read-rooms');
  assert.equal(await waitForRun(page, 240000), 'done');
  // gamemap's room JSON lists rooms 1 to R.
  assert.equal(await windowWords('#rooms'), 'rooms 1 to 1000 of 1000000');
  assert.equal(await page.$$eval('#room-list option', (options) => options.length), 1000);
  await goTo('#rooms', 1000000);
  assert.equal(await windowWords('#rooms'), 'rooms 999001 to 1000000 of 1000000');
  await page.select('#room-list', '1000000');
  assert.equal(await text(page, '#room-panel .room-text'), 'room 1000000');
  // An exit leads to a room of another window.
  await goTo('#rooms', 1000);
  await page.select('#room-list', '1000');
  await page.click('#room-panel button.link');
  assert.equal(await page.$eval('#room-list', (list) => list.value), '1001');
  assert.equal(await windowWords('#rooms'), 'rooms 1001 to 2000 of 1000000');
  assert.equal(await text(page, '#room-panel .room-text'), 'room 1001');
});

// Graphviz compiles its module in the page (the workers compile theirs in
// their own realms): held, in a page of its own, the run waits for its
// graph as long as the test wants.
async function holdGraphs() {
  page = await openPage(chromium.browser);
  pages.push(page);
  await page.evaluateOnNewDocument(() => {
    const instantiate = WebAssembly.instantiate;
    const held = new Promise((release) => { window.releaseGraphs = release; });
    WebAssembly.instantiate = (...args) => held.then(() => instantiate.apply(WebAssembly, args));
  });
  await page.reload();
}

// Chooses file and waits until every job has ended and the run waits for
// its graph alone.
async function chooseAndWaitForGraph(file, name) {
  await choose(page, file, { wait: false });
  await page.waitForFunction((shown) => document.getElementById('file-name').textContent === shown &&
    !document.getElementById('save-text').disabled && !document.getElementById('rooms').hidden, {}, name);
  // The workers' last messages follow their results at once.
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await page.$eval('#run-state', (s) => s.dataset.state), 'running');
  assert.equal(await page.$$eval('#room-graph svg', (svgs) => svgs.length), 0);
}

test('Cancel while the run waits for its graph cancels it, and its graph is not drawn after', async () => {
  await holdGraphs();
  await chooseAndWaitForGraph(join(root, 'examples/lighthouse.gam'), 'lighthouse.gam');
  await page.click('#cancel');
  assert.equal(await page.$eval('#run-state', (s) => s.dataset.state), 'cancelled');
  await page.evaluate(() => window.releaseGraphs());
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await page.$eval('#run-state', (s) => s.dataset.state), 'cancelled');
  assert.deepEqual(page.errors, []);
});

test("a file chosen while the last waits for its graph shows its own graph alone", async () => {
  await holdGraphs();
  const harbour = makeImage(join(root, 'web/tests/images/harbour.recipe'), work.dir);
  await chooseAndWaitForGraph(join(root, 'examples/lighthouse.gam'), 'lighthouse.gam');
  await chooseAndWaitForGraph(harbour, 'harbour.gam');
  await page.evaluate(() => window.releaseGraphs());
  assert.equal(await waitForRun(page), 'done');
  const drawn = await page.$$eval('#room-graph svg', (svgs) =>
    svgs.map((svg) => [...svg.querySelectorAll('.node title')].map((title) => title.textContent).sort()));
  const native = [...runNative('gamemap', ['--rooms'], harbour).out.matchAll(/^\s*(r\d+) \[/gm)].map((m) => m[1]).sort();
  assert.deepEqual(drawn, [native]);
  assert.equal(await page.$eval('#room-list', (list) => list.options[list.options.length - 1].textContent),
               '2: in the harbour master\'s hut');
});

test('the pages made no request and raised no error', () => {
  for (const each of pages) {
    assert.deepEqual(each.requests, []);
    assert.deepEqual(each.errors, []);
  }
});
