// Several images chosen or dropped at once: the summary of each, as
// `gamemap --summary --json` gives it over them all, one row an image, and
// a row opens its image as one chosen alone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { spawnSync } from 'node:child_process';
import { choose, download, text, waitForRun, root } from './browser.js';
import { convertNative, makeImage, runNative, unclaimedFile } from './programs.js';
import { openPageAndFolder } from './page_session.js';

const seed = (name) => join(root, 'fuzz/seeds', `${name}.recipe`);
const own = (name) => join(root, 'web/tests/images', `${name}.recipe`);
// A dozen: ten that convert or map, one damaged, one no game image.
const recipes = [
  seed('e0_worked'), seed('e1_skip'), seed('e1_two_skips'), seed('e2_packed'), seed('e3_small'),
  seed('e3_below'), seed('e4_nort'), seed('e4_save'), own('trailing_bytes'), join(root, 'examples/lighthouse.recipe'),
  seed('cut_text'),
];

let page, work, close, images;
before(async () => {
  ({ page, work, close } = await openPageAndFolder());
  images = recipes.map((recipe) => makeImage(recipe, work.dir));
  images.push(unclaimedFile(join(work.dir, 'noise.bin'), 4096));
});
after(() => close());

// gamemap over them all, named as the page names them, from their folder.
function nativeSummary(paths) {
  const gamemap = join(process.env.GAMECONV_BUILD || join(root, 'build'), 'gamemap');
  const result = spawnSync(gamemap, ['--summary', '--json', ...paths.map((p) => basename(p))],
                           { cwd: work.dir, argv0: 'gamemap' });
  return result.stdout.toString('utf8');
}

const tableCells = () => page.$$eval('#summary-table tbody tr', (trs) =>
  trs.map((tr) => [...tr.children].map((cell) => cell.textContent)));

test('a dozen images: a row each, in order, with the state gamemap gives', async () => {
  await choose(page, images);
  assert.equal(await waitForRun(page), 'done');
  const native = nativeSummary(images);
  const objects = JSON.parse(native);
  const cells = await tableCells();
  assert.deepEqual(cells.map((row) => row[0]), images.map((p) => basename(p)));
  assert.deepEqual(cells.map((row) => row[3]), objects.map((o) => o.state));
  assert.deepEqual(cells.map((row) => row[1]), objects.map((o) => String(o.size)));
  assert.ok(cells.map((row) => row[3]).includes('damaged'));
  assert.ok(cells.map((row) => row[3]).includes('not a game image'));
  // The summary saved is what gamemap prints over them all, byte for byte.
  const saved = await download(page, '#save-summary-json');
  assert.equal(saved.bytes.toString('utf8'), native);
  assert.equal(await text(page, '#summary-count'), `${images.length} images`);
});

// Its column "first not whole" says what the summary's text says there: the
// table and its state for an image, the block and its line for a text.
test('"first not whole" as gamemap --summary words it', () => tableCells().then((cells) => {
  const gamemap = join(process.env.GAMECONV_BUILD || join(root, 'build'), 'gamemap');
  const lines = spawnSync(gamemap, ['--summary', ...images.map((p) => basename(p))],
                          { cwd: work.dir, argv0: 'gamemap' }).stdout.toString('utf8').split('\n');
  assert.ok(cells.some((row) => row[4] !== '-'), 'an image not whole is among them');
  for (const row of cells) {
    const line = lines.find((l) => l.startsWith(`${row[0]} `));
    assert.ok(line.includes(` ${row[4]} `), `${row[0]}: "${row[4]}" is not in "${line}"`);
  }
}));

test('while the summary is shown, no image is: its sections are hidden', async () => {
  for (const id of ['file', 'map', 'rooms', 'text', 'ending', 'verbose']) {
    assert.equal(await page.$eval(`#${id}`, (s) => s.hidden), true, id);
  }
});

const opened = [
  { shows: 'the damaged image', name: 'cut_text.gam' },
  { shows: 'the file that is no game image', name: 'noise.bin' },
  { shows: 'a whole image', name: 'e2_packed.gam' },
];

for (const row of opened) {
  test(`a row opens ${row.shows} as one chosen alone`, async () => {
    const image = join(work.dir, row.name);
    const index = images.indexOf(image);
    await page.click(`#summary-table tbody tr:nth-child(${index + 1}) button`);
    assert.equal(await waitForRun(page), 'done');
    assert.equal(await text(page, '#file-name'), row.name);
    const native = convertNative('', image);
    assert.equal(Number(await text(page, '#ending-status')), native.status);
    assert.equal(await text(page, '#ending-message'), native.out);
    if (native.text !== null) assert.deepEqual((await download(page, '#save-text')).bytes, native.text);
    const map = runNative('gamemap', ['--json'], image);
    assert.equal((await download(page, '#save-map-json')).bytes.toString('utf8'), map.out);
    // The summary stays, the opened row marked, for the next one.
    assert.equal(await page.$eval('#summary', (s) => s.hidden), false);
    const marked = await page.$$eval('#summary-table tbody tr.opened th', (ths) => ths.map((th) => th.textContent));
    assert.deepEqual(marked, [row.name]);
  });
}

test('one image chosen after the summary hides it', async () => {
  await choose(page, join(root, 'examples/lighthouse.gam'));
  assert.equal(await page.$eval('#summary', (s) => s.hidden), true);
  assert.equal(await text(page, '#file-name'), 'lighthouse.gam');
});

test('several files dropped on the page give their summary', async () => {
  const dropped = [images[0], images[10], images[11]];
  const files = dropped.map((path) => ({ name: basename(path), bytes: [...readFileSync(path)] }));
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of list) transfer.items.add(new File([new Uint8Array(bytes)], name));
    for (const type of ['dragover', 'drop'])
      document.querySelector('main').dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files);
  assert.equal(await waitForRun(page), 'done');
  const objects = JSON.parse(nativeSummary(dropped));
  const cells = await tableCells();
  assert.deepEqual(cells.map((row) => [row[0], row[3]]), objects.map((o) => [o.file, o.state]));
});

test('a file removed before its turn: its row says so, the others are summed up', async () => {
  const gone = join(work.dir, 'gone.gam');
  copyFileSync(images[0], gone);
  const files = [images[1], images[2], gone];
  await choose(page, files, { wait: false });
  rmSync(gone);
  assert.equal(await waitForRun(page), 'done');
  const cells = await tableCells();
  assert.deepEqual(cells.map((row) => row[0]), files.map((p) => basename(p)));
  assert.equal(cells[2][5], 'The file changed or can no longer be read: choose it again.');
  const saved = await download(page, '#save-summary-json');
  assert.equal(saved.bytes.toString('utf8'), nativeSummary(files.slice(0, 2)));
});

// Texts among them: the count says files, as gamemap's does, and a text in
// UTF-16 is named by its mark where the summary's text names it.
test('texts among several: "N files", and a UTF-16 text "UTF-16LE at line 1"', async () => {
  const texts = [
    ['le.txt', Buffer.from('\ufeff12\n', 'utf16le')],
    ['be.txt', Buffer.from('\ufeff12\n', 'utf16le').swap16()],
    ['cut.txt', readFileSync(join(root, 'examples/lighthouse.txt')).subarray(0, 30)],
  ].map(([name, bytes]) => {
    writeFileSync(join(work.dir, name), bytes);
    return join(work.dir, name);
  });
  const files = [images[0], images[10], ...texts];
  await choose(page, files);
  assert.equal(await waitForRun(page), 'done');
  const gamemap = join(process.env.GAMECONV_BUILD || join(root, 'build'), 'gamemap');
  const lines = spawnSync(gamemap, ['--summary', ...files.map((p) => basename(p))],
                          { cwd: work.dir, argv0: 'gamemap' }).stdout.toString('utf8').split('\n');
  assert.equal(await text(page, '#summary-count'), `${lines.at(-2).split(':')[0]}`);
  assert.equal(await text(page, '#summary-count'), '5 files');
  const cells = await tableCells();
  assert.deepEqual(cells.slice(2).map((row) => row[4]), ['UTF-16LE at line 1', 'UTF-16BE at line 1', 'header at line 8']);
  for (const row of cells) {
    const line = lines.find((l) => l.startsWith(`${row[0]} `));
    assert.ok(line.includes(` ${row[4]} `), `${row[0]}: "${row[4]}" is not in "${line}"`);
  }
});

// An archive among them: gamemap sums up each of its members, and so does
// the download; the archive's row counts them and opens them.
test("an archive among several: its row counts its members, the download has each member's line", async () => {
  const archive = join(work.dir, 'two.zip');
  spawnSync('zip', ['-q', '-X', archive, basename(images[0]), basename(images[3])], { cwd: work.dir });
  const files = [images[1], archive];
  await choose(page, files);
  assert.equal(await waitForRun(page), 'done');
  const cells = await tableCells();
  assert.deepEqual(cells.map((row) => [row[0], row[1], row[3]]),
                   [[basename(images[1]), String(readFileSync(images[1]).length), 'whole'],
                    ['two.zip', String(readFileSync(archive).length), '2 members']]);
  const saved = await download(page, '#save-summary-json');
  assert.equal(saved.bytes.toString('utf8'), nativeSummary(files));
  await page.click('#summary-table tbody tr:nth-child(2) button');
  assert.equal(await waitForRun(page), 'done');
  const members = await page.$$eval('#summary-table tbody tr th', (ths) => ths.map((th) => th.textContent));
  assert.deepEqual(members, [basename(images[0]), basename(images[3])]);
});

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
