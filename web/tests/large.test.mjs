// A 64 MiB image: the text the page saves is the native program's, the
// progress bar runs to its end, the memory stays that of a small image, and
// Cancel stops a run at once and leaves the page usable, as does a file that
// changed or went after it was chosen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { closeSync, copyFileSync, openSync, rmSync, statSync, truncateSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { choose, download, text, waitForRun, root } from './browser.js';
import { convertNative, largeRecipe, makeImageFrom } from './programs.js';
import { openPageAndFolder } from './page_session.js';

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
let page, work, close, image;

before(async () => {
  ({ page, work, close } = await openPageAndFolder());
  // 3 x 16384 texts of 1366 bytes: 64 MiB and some.
  image = makeImageFrom(largeRecipe(16384, 1366), work.dir, 'large.gam');
});
after(() => close());

// The bar's values as the page sets them, gathered in the page.
const watchBar = () => page.evaluate(() => {
  window.barValues = [];
  const bar = document.getElementById('progress');
  const timer = setInterval(() => window.barValues.push(bar.value), 5);
  window.stopWatching = () => clearInterval(timer);
});

test('the saved text of a 64 MiB image is the native one, and the bar runs to its end', async () => {
  assert.ok(statSync(image).size >= 64 << 20);
  await watchBar();
  await choose(page, image);
  const values = await page.evaluate(() => {
    window.stopWatching();
    return window.barValues;
  });
  // The first report comes with the first slice read (a small part of the
  // file), the next a tenth of a second later at the soonest: a fast machine
  // may convert the rest before it, so any value between the ends shows that
  // the bar moved.
  assert.ok(values.some((v) => v > 0 && v < 1), 'the bar moves between its ends');
  assert.equal(await page.$eval('#progress', (b) => b.value), 1);
  assert.equal(await page.$eval('#run-state', (s) => s.dataset.state), 'done');
  const native = convertNative('', image);
  const saved = await download(page, '#save-text');
  assert.equal(saved.bytes.length, native.text.length);
  assert.equal(sha256(saved.bytes), sha256(native.text));
  // The first lines shown are those of the text's first 64 KiB, however
  // many batches the text came in.
  const head = native.text.subarray(0, 64 * 1024).toString('utf8').split('\n').slice(0, 60).join('\n');
  assert.equal(await text(page, '#text-head'), head);
  assert.equal(Number(await text(page, '#ending-status')), native.status);
});

test('the memory after the 64 MiB image is that after the example', async () => {
  const large = await page.$eval('#run-state', (s) => Number(s.dataset.heap));
  await choose(page, join(root, 'examples/lighthouse.gam'));
  const small = await page.$eval('#run-state', (s) => Number(s.dataset.heap));
  assert.equal(large, small);
});

test('Cancel in the middle of a run stops it, and the page converts the next image', async () => {
  await choose(page, image, { wait: false });
  // Clicked in the page as soon as the bar has moved off its start: the run
  // of this image ends sooner than a click could come from outside, and the
  // bar moves a few times a second only, so on a fast machine it may pass
  // any narrower window between two of its steps.
  await page.waitForFunction(() => {
    const bar = document.getElementById('progress');
    const running = document.getElementById('run-state').dataset.state === 'running';
    if (!(running && bar.value > 0 && bar.value < 1)) return false;
    document.getElementById('cancel').click();
    return true;
  }, { polling: 5 });
  assert.equal(await page.$eval('#run-state', (s) => s.dataset.state), 'cancelled');
  const stopped = await page.$eval('#progress', (b) => b.value);
  assert.ok(stopped < 1);
  // Nothing of the cancelled run arrives after the click.
  await new Promise((r) => setTimeout(r, 1500));
  assert.equal(await page.$eval('#progress', (b) => b.value), stopped);
  assert.equal(await page.$eval('#run-state', (s) => s.dataset.state), 'cancelled');

  await choose(page, join(root, 'examples/lighthouse.gam'));
  assert.equal(await waitForRun(page), 'done');
  const saved = await download(page, '#save-text');
  assert.equal(saved.name, 'lighthouse.txt');
  assert.equal(saved.bytes.length, statSync(join(root, 'examples/lighthouse.txt')).size);
});

// A file that changed or went after it was chosen: the browser refuses to
// read it, the page says so in words, and the same file chosen again once
// it is back is read afresh.
const changes = [
  { shows: 'cut short', change: (path) => truncateSync(path, 1000) },
  { shows: 'removed', change: (path) => rmSync(path) },
  { shows: 'rewritten in place', change: (path) => {
    const fd = openSync(path, 'r+');
    writeSync(fd, Buffer.from('changed'), 0, 7, 40 << 20);
    closeSync(fd);
  } },
];

for (const row of changes) {
  test(`a file ${row.shows} after it was chosen stops the run in words, and the page goes on`, async () => {
    const changing = join(work.dir, 'changing.gam');
    copyFileSync(image, changing);
    await choose(page, changing, { wait: false });
    row.change(changing);
    assert.equal(await waitForRun(page), 'failed');
    assert.equal(await text(page, '#run-state'), 'The file changed or can no longer be read: choose it again.');
    copyFileSync(join(root, 'examples/lighthouse.gam'), changing);
    await choose(page, changing);
    assert.equal(await waitForRun(page), 'done');
    assert.equal(await text(page, '#text-size'), `${statSync(join(root, 'examples/lighthouse.txt')).size} bytes`);
  });
}

test('the page made no request and raised no error', () => {
  assert.deepEqual(page.requests, []);
  assert.deepEqual(page.errors, []);
});
