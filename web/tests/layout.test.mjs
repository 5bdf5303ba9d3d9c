// The page from a phone's width up: nothing scrolls sideways but the boxes
// made to (the table map, the summary, the images inside a file); on a
// narrow screen the rooms' map or graph stands above the room panel, on a
// wide one beside it. Screenshots of each size go to build/web/shots/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, choose, root } from './browser.js';
import { makeImage, workDir } from './programs.js';
import { containerFile } from './container.js';
import { execFileSync } from 'node:child_process';

const example = join(root, 'examples/lighthouse.gam');
const shots = join(root, 'build/web/shots');
let chromium, work;
before(async () => {
  chromium = await launch();
  work = workDir();
  mkdirSync(shots, { recursive: true });
});
after(async () => {
  await chromium.close();
  work.remove();
});

// Where the page's parts lie, and how wide the page and its boxes are.
const measure = (page) => page.evaluate(() => {
  const box = (selector) => {
    const element = document.querySelector(selector);
    if (!element || element.hidden || element.offsetParent === null) return null;
    const r = element.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom,
             scrollWidth: element.scrollWidth, clientWidth: element.clientWidth };
  };
  return {
    viewport: document.documentElement.clientWidth,
    pageWidth: document.documentElement.scrollWidth,
    graph: box('#room-views'),
    panel: box('#room-panel'),
    list: box('#room-list'),
    mapBox: box('#map-box'),
    summaryBox: box('#summary .scroll-box'),
    insideBox: box('#inside .scroll-box'),
    saveRight: Math.max(...[...document.querySelectorAll('#inside-table .save-image')]
      .map((b) => b.getBoundingClientRect().right)),
    // Everything but what lies inside a box that scrolls.
    outside: [...document.querySelectorAll('body *')]
      .filter((e) => e.offsetParent !== null && !e.closest('.scroll-box, pre'))
      .map((e) => ({ id: e.id || e.tagName, right: e.getBoundingClientRect().right }))
      .filter((e) => e.right > document.documentElement.clientWidth + 0.5),
  };
});

const sizes = [
  { width: 320, height: 640, narrow: true },
  { width: 390, height: 844, narrow: true },
  { width: 1280, height: 800, narrow: false },
];

for (const size of sizes) {
  test(`${size.width}x${size.height}: the example`, async () => {
    const page = await openPage(chromium.browser);
    await page.setViewport({ width: size.width, height: size.height });
    await choose(page, example);
    await page.select('#room-list', '1');
    const at = await measure(page);
    assert.equal(at.pageWidth, at.viewport, 'the page scrolls sideways');
    assert.deepEqual(at.outside, []);
    assert.ok(at.list.right <= at.viewport, 'the room list runs off the screen');
    // The table map is as wide as it needs; a narrow screen scrolls it.
    assert.equal(at.mapBox.scrollWidth > at.mapBox.clientWidth, size.narrow, 'the table map scrolls in its box');
    if (size.narrow) {
      assert.ok(at.graph.bottom <= at.panel.top, 'the graph stands above the panel');
      assert.ok(at.graph.right - at.graph.left >= at.viewport * 0.8, 'the graph takes the width');
    } else {
      assert.ok(at.graph.right <= at.panel.left, 'the graph stands beside the panel');
    }
    await page.screenshot({ path: join(shots, `example-${size.width}x${size.height}.png`), fullPage: true });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test(`${size.width}x${size.height}: the images inside a file, and a database text`, async () => {
    const page = await openPage(chromium.browser);
    await page.setViewport({ width: size.width, height: size.height });
    await choose(page, containerFile(work.dir));
    const inside = await measure(page);
    assert.equal(inside.pageWidth, inside.viewport, 'the page scrolls sideways');
    assert.deepEqual(inside.outside, []);
    assert.ok(inside.insideBox.right <= inside.viewport);
    // On a phone a row is a card: every column, "Save the image" among
    // them, on the screen without scrolling sideways.
    if (size.narrow) {
      assert.ok(inside.insideBox.scrollWidth <= inside.insideBox.clientWidth, 'the images inside scroll sideways');
      assert.ok(inside.saveRight <= inside.viewport, '"Save the image" lies off the screen');
    }
    await page.screenshot({ path: join(shots, `inside-${size.width}x${size.height}.png`), fullPage: true });
    const text = join(work.dir, 'harbour.txt');
    execFileSync(join(process.env.GAMECONV_BUILD || join(root, 'build'), 'gameconv'),
                 [join(work.dir, 'harbour.gam'), text]);
    await choose(page, text);
    const at = await measure(page);
    assert.equal(at.pageWidth, at.viewport, 'the page scrolls sideways');
    assert.deepEqual(at.outside, []);
    await page.screenshot({ path: join(shots, `text-${size.width}x${size.height}.png`), fullPage: true });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test(`${size.width}x${size.height}: the summary of several images`, async () => {
    const page = await openPage(chromium.browser);
    await page.setViewport({ width: size.width, height: size.height });
    const images = ['e0_worked', 'e2_packed', 'cut_text'].map((name) =>
      makeImage(join(root, 'fuzz/seeds', `${name}.recipe`), work.dir));
    await choose(page, [...images, example]);
    const at = await measure(page);
    assert.equal(at.pageWidth, at.viewport, 'the page scrolls sideways');
    assert.deepEqual(at.outside, []);
    assert.ok(at.summaryBox.right <= at.viewport);
    if (size.narrow) assert.ok(at.summaryBox.scrollWidth <= at.summaryBox.clientWidth, 'the summary scrolls sideways');
    await page.screenshot({ path: join(shots, `summary-${size.width}x${size.height}.png`), fullPage: true });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // An archive: its members' summary and the images in them, the first
  // opened below them.
  test(`${size.width}x${size.height}: an archive's members`, async () => {
    const page = await openPage(chromium.browser);
    await page.setViewport({ width: size.width, height: size.height });
    const folder = join(work.dir, `zip-${size.width}`);
    mkdirSync(join(folder, 'disks'), { recursive: true });
    makeImage(join(root, 'web/tests/images/harbour.recipe'), folder);
    writeFileSync(join(folder, 'disks/tape.bin'), readFileSync(containerFile(folder)));
    writeFileSync(join(folder, 'readme.txt'), 'Games of our own.\n');
    const archive = join(work.dir, `games-${size.width}.zip`);
    execFileSync('zip', ['-q', '-X', archive, 'harbour.gam', 'disks/tape.bin', 'readme.txt'], { cwd: folder });
    await choose(page, archive);
    const at = await measure(page);
    assert.equal(at.pageWidth, at.viewport, 'the page scrolls sideways');
    assert.deepEqual(at.outside, []);
    assert.ok(at.summaryBox.right <= at.viewport);
    assert.ok(at.insideBox.right <= at.viewport);
    if (size.narrow) {
      assert.ok(at.summaryBox.scrollWidth <= at.summaryBox.clientWidth, 'the summary scrolls sideways');
      assert.ok(at.insideBox.scrollWidth <= at.insideBox.clientWidth, 'the images inside scroll sideways');
    }
    await page.screenshot({ path: join(shots, `archive-${size.width}x${size.height}.png`), fullPage: true });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // "Build an image" after a build, and after each of the page's own
  // sentences: a file changed since it was chosen, a file too large.
  test(`${size.width}x${size.height}: "Build an image" and its words`, async () => {
    const page = await openPage(chromium.browser);
    await page.setViewport({ width: size.width, height: size.height });
    await choose(page, example);
    const textFile = join(work.dir, 'lighthouse.txt');
    const original = readFileSync(join(root, 'examples/lighthouse.txt'));
    const states = [
      { shot: 'build', prepare: () => writeFileSync(textFile, original), says: /^exit status 0$/ },
      { shot: 'build-changed', prepare: () => writeFileSync(textFile, original),
        change: () => writeFileSync(textFile, Buffer.concat([original, Buffer.from('\n')])), says: /^The file changed/ },
      { shot: 'build-memory', prepare: () => {
        writeFileSync(textFile, original);
        truncateSync(textFile, 64 * 1024 ** 3);
      }, says: /needs more memory/ },
    ];
    for (const state of states) {
      state.prepare();
      await (await page.$('#build-text')).uploadFile(textFile);
      if (state.change) state.change();
      await page.click('#build-run');
      await page.waitForFunction(() => document.getElementById('build-status').textContent !== 'Building…');
      assert.match(await page.$eval('#build-status', (e) => e.textContent), state.says);
      const at = await measure(page);
      assert.equal(at.pageWidth, at.viewport, 'the page scrolls sideways');
      assert.deepEqual(at.outside, []);
      await (await page.$('#build')).screenshot({ path: join(shots, `${state.shot}-${size.width}x${size.height}.png`) });
      rmSync(textFile);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
