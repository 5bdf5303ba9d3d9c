// A file whose start holds no game image but whose inside holds three,
// among markers that start no game (container.js): the page lists what
// `gamemap --scan --json` finds, opens the first, and converts, maps and
// saves each as the programs do the file that `gamemap --extract` writes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { choose, download, text, waitForRun, root } from './browser.js';
import { convertNative, runNative } from './programs.js';
import { openPageAndFolder } from './page_session.js';
import { containerFile, noise } from './container.js';

let page, work, close, container, extracted, found;
before(async () => {
  ({ page, work, close } = await openPageAndFolder());
  container = containerFile(work.dir);
  const scan = JSON.parse(runNative('gamemap', ['--scan', '--json'], container).out);
  found = (Array.isArray(scan) ? scan[0] : scan).images;
  extracted = join(work.dir, 'extracted');
  mkdirSync(extracted);
  runNative('gamemap', ['--extract', extracted], container);
});
after(() => close());

const rowsShown = () => page.$$eval('#inside-table tbody tr', (trs) =>
  trs.map((tr) => [...tr.children].slice(0, 4).map((cell) => cell.textContent)));

// The page's image against the programs on the file gamemap extracted.
async function matchesExtracted(offset) {
  const name = `tape@${offset}.gam`;
  const file = join(extracted, name);
  assert.equal(await text(page, '#file-name'), name);
  const native = convertNative('', file);
  assert.equal(Number(await text(page, '#ending-status')), native.status);
  const saved = await download(page, '#save-text');
  assert.equal(saved.name, `tape@${offset}.txt`);
  assert.deepEqual(saved.bytes, native.text);
  for (const [selector, args] of [['#save-map-json', ['--json']], ['#save-rooms-json', ['--rooms', '--json']]]) {
    assert.equal((await download(page, selector)).bytes.toString('utf8'), runNative('gamemap', args, file).out);
  }
}

test('the three images are found where gamemap finds them, and the first is opened', async () => {
  assert.equal(found.length, 3, 'the fixture holds three images');
  await choose(page, container);
  assert.equal(await waitForRun(page), 'done');
  assert.deepEqual(await rowsShown(), found.map((image) =>
    [`${image.offset} (0x${image.offset.toString(16).toUpperCase()})`, `${image.engine} (${image.name})`,
     `${image.extent} bytes`, image.class]));
  await matchesExtracted(found[0].offset);
});

for (const k of [2, 1]) {
  test(`choosing image ${k + 1} converts and maps that one`, async () => {
    await page.click(`#inside-table tbody tr:nth-child(${k + 1}) button.link`);
    assert.equal(await waitForRun(page), 'done');
    await matchesExtracted(found[k].offset);
    const opened = await page.$$eval('#inside-table tbody tr.opened th', (ths) => ths.map((th) => th.textContent));
    assert.deepEqual(opened, [`${found[k].offset} (0x${found[k].offset.toString(16).toUpperCase()})`]);
  });
}

test("each image's button saves its bytes as gamemap extracts them", async () => {
  for (const [k, image] of found.entries()) {
    const saved = await download(page, `#inside-table tbody tr:nth-child(${k + 1}) button.save-image`);
    assert.equal(saved.name, `tape@${image.offset}.gam`);
    assert.deepEqual(saved.bytes, readFileSync(join(extracted, saved.name)));
  }
});

test('a file of no game image at all lists none', async () => {
  await choose(page, join(work.dir, 'harbour.gam'));
  assert.equal(await page.$eval('#inside', (s) => s.hidden), true);
  const plain = join(work.dir, 'plain.bin');
  writeFileSync(plain, noise(5000, 9));
  await choose(page, plain);
  assert.equal(await page.$eval('#inside', (s) => s.hidden), true);
  assert.equal(await text(page, '#file-engine'), 'none');
});

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
