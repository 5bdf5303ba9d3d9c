// The page's rows of the benchmark, on two large images: many short texts
// (256 MiB, 65,536 rooms) and long texts with many rooms (320 MiB, 64 KiB
// texts, 1,707 rooms).
// - first choice: a fresh page, the image chosen through the file input, the
//   clock stopped when the page says "Done." (text offered, map and rooms
//   shown); what a person choosing the file waits for;
// - re-run: gameconv alone, as a change of the -v box runs it again;
// beside the browser's read floors for the same File (a worker reading it
// once, front to back, in the page's slice size; and two workers side by
// side) and the native gameconv converting it to a file; and the page's
// WebAssembly memory after a 1 MiB image and after each large one.
//   node bench/page_bench.mjs BUILD-DIR WORK-DIR [--quick]
// --quick: small images, one run, nothing judged.
import { spawnSync, execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launch, openPage, choose, waitForRun, pagePath } from '../web/tests/browser.js';
import { largeRecipe } from '../web/tests/large_recipe.js';
import { kSliceBytes } from '../web/src/file_slices.js';

const [build, work] = process.argv.slice(2, 4).map((p) => resolve(p));
const quick = process.argv.includes('--quick');
const runs = quick ? 1 : 3;
mkdirSync(work, { recursive: true });

function makeImage(count, length, name) {
  const recipe = join(work, `${name}.recipe`);
  writeFileSync(recipe, largeRecipe(count, length));
  const image = join(work, name);
  execFileSync(join(build, 'make_image'), [recipe, image]);
  rmSync(recipe);
  return image;
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mib = (bytes) => (bytes / 1048576).toFixed(1);

// count rooms, messages and items, each text length bytes.
const shapes = quick
  ? [{ name: 'page-short-texts.gam', count: 4096, length: 1366, what: 'short texts' },
     { name: 'page-long-texts.gam', count: 64, length: 65536, what: '64 KiB texts' }]
  : [{ name: 'page-short-texts.gam', count: 65536, length: 1366, what: 'short texts' },
     { name: 'page-long-texts.gam', count: 1707, length: 65536, what: '64 KiB texts' }];
const small = makeImage(256, 1366, 'page-one-mib.gam');

const chromium = await launch();

// The floor: the chosen File read once in the page's slices by one worker,
// front to back; and by two workers side by side, slice k by worker k
// modulo 2. From the first slice asked for to the last one read.
const floorPage = await openPage(chromium.browser);
await floorPage.evaluate(() => {
  const input = document.createElement('input');
  input.type = 'file';
  input.id = 'bench-file';
  document.body.append(input);
});
const readFloor = (workers) => floorPage.evaluate((slice, workers) => new Promise((done) => {
  const source = `onmessage = ({ data: { file, slice, first, step } }) => {
    const reader = new FileReaderSync();
    for (let at = first * slice; at < file.size; at += step * slice) {
      reader.readAsArrayBuffer(file.slice(at, at + slice));
    }
    postMessage(null);
  };`;
  const url = URL.createObjectURL(new Blob([source]));
  const readers = Array.from({ length: workers }, () => new Worker(url));
  const file = document.getElementById('bench-file').files[0];
  // Started workers first, so that none of them is timed starting.
  setTimeout(() => {
    let left = workers;
    const began = performance.now();
    readers.forEach((reader, k) => {
      reader.onmessage = () => {
        reader.terminate();
        if (--left === 0) done((performance.now() - began) / 1000);
      };
      reader.postMessage({ file, slice, first: k, step: workers });
    });
  }, 100);
}), kSliceBytes, workers);

// The first choice on a page of its own: from the file input's change to
// "Done." drawn, checked to offer the text, show the map and the rooms. A person
// opens the page before choosing a file; the workers it starts for the
// first run are ready a moment after it opens.
const firstChoice = async (image) => {
  const page = await openPage(chromium.browser);
  await page.waitForSelector('body[data-workers-ready]', { timeout: 60000 });
  await page.evaluate(() => {
    window.benchBegan = 0;
    // Before the page's own listener on the input itself.
    document.addEventListener('change', () => { window.benchBegan = performance.now(); }, { capture: true });
    const state = document.getElementById('run-state');
    // Stopped once the frame that shows "Done." has been drawn: a message
    // posted from the frame's callback comes after its rendering.
    const drawn = new MessageChannel();
    drawn.port1.onmessage = () => { window.benchEnded = performance.now(); };
    new MutationObserver(() => {
      if (state.dataset.state !== 'done' || window.benchDone) return;
      window.benchDone = true;
      requestAnimationFrame(() => drawn.port2.postMessage(null));
    }).observe(state, { attributes: true });
  });
  await choose(page, image, { wait: false });
  const state = await waitForRun(page, 600000);
  await page.waitForFunction(() => window.benchEnded > 0);
  const shown = await page.evaluate(() => ({
    seconds: (window.benchEnded - window.benchBegan) / 1000,
    text: !document.getElementById('save-text').disabled,
    map: document.querySelectorAll('#map-table tbody tr').length > 0,
    rooms: !document.getElementById('rooms').hidden,
    heap: Number(document.getElementById('run-state').dataset.heap),
    kept: Number(document.getElementById('run-state').dataset.kept),
  }));
  if (state !== 'done' || !shown.text || !shown.map || !shown.rooms) {
    throw new Error(`the first choice ended ${state}: ${JSON.stringify(shown)}`);
  }
  return { page, ...shown };
};

// gameconv alone, as a change of the -v box runs it, in a new worker; from
// the change to the text's Blob in the page.
const rerun = async (page) => {
  for (let k = 0; k < 2; ++k) {
    await page.click('#option-verbose');
    await waitForRun(page, 600000);
  }
  return page.$eval('#run-state', (s) => Number(s.dataset.seconds));
};

const nativeRun = (image) => {
  const out = join(work, 'page-native.txt');
  const began = process.hrtime.bigint();
  const result = spawnSync(join(build, 'gameconv'), [image, out]);
  const seconds = Number(process.hrtime.bigint() - began) / 1e9;
  if (result.status !== 0) throw new Error(`gameconv failed on ${image}`);
  rmSync(out);
  return seconds;
};

const rows = [];
for (const shape of shapes) {
  const image = makeImage(shape.count, shape.length, shape.name);
  await (await floorPage.$('#bench-file')).uploadFile(image);
  const floors = [], readerFloors = [], firsts = [], reruns = [], natives = [];
  let heap = 0, kept = 0;
  for (let r = 0; r < runs; ++r) {
    floors.push(await readFloor(1));
    readerFloors.push(await readFloor(2));
    const first = await firstChoice(image);
    firsts.push(first.seconds);
    ({ heap, kept } = first);
    reruns.push(await rerun(first.page));
    await first.page.close();
    natives.push(nativeRun(image));
  }
  rows.push({
    ...shape, size: statSync(image).size, heap, kept, floor: median(floors), readers: median(readerFloors),
    first: median(firsts), rerun: median(reruns), native: median(natives),
  });
  rmSync(image);
}
const smallPage = await openPage(chromium.browser);
await choose(smallPage, small);
const heapSmall = await smallPage.$eval('#run-state', (s) => Number(s.dataset.heap));
await chromium.close();

const seconds = (value) => `${value.toFixed(3)}s`.padStart(9);
const times = (value) => `${value.toFixed(2)}x`.padStart(9);
console.log(`\nthe page in chromium, medians of ${runs} run${runs > 1 ? 's' : ''}${quick ? ' (quick)' : ''}:`);
console.log(`${'image'.padEnd(34)} ${'row'.padEnd(13)} ${'time'.padStart(9)} ${'floor'.padStart(9)} ` +
            `${'2 workers'.padStart(9)} ${'native'.padStart(9)} ${'/floor'.padStart(9)} ` +
            `${'/2 wkrs'.padStart(9)} ${'/native'.padStart(9)}`);
for (const row of rows) {
  const image = `engine 0, ${row.what}, ${mib(row.size)} MiB`;
  for (const [name, time] of [['first choice', row.first], ['re-run -v', row.rerun]]) {
    console.log(`${image.padEnd(34)} ${name.padEnd(13)} ${seconds(time)} ${seconds(row.floor)} ` +
                `${seconds(row.readers)} ${seconds(row.native)} ${times(time / row.floor)} ` +
                `${times(time / row.readers)} ${times(time / row.native)}`);
  }
}
console.log(`first choice: a fresh page, from choosing the file to "Done." with the text offered, ` +
            `the map and the rooms shown; re-run: gameconv alone after a change of -v`);
console.log(`floor: the File read once in ${kSliceBytes / 1048576} MiB slices by one worker; ` +
            `2 workers: by two workers side by side`);
if (!quick) {
  const met = rows.every((row) => row.first <= 2 * row.floor);
  console.log(`target: the first choice within 2x the floor on both images (${met ? 'met' : 'not met'})`);
}
console.log(`the file's slices kept by the page's readers: ` +
            rows.map((row) => `${mib(row.kept)} MiB of the ${mib(row.size)} MiB image`).join(', '));
console.log(`WebAssembly memory: ${mib(heapSmall)} MiB after a ${mib(statSync(small).size)} MiB image, ` +
            rows.map((row) => `${mib(row.heap)} MiB after the ${mib(row.size)} MiB image`).join(', '));
console.log(`the page: ${pagePath}, ${statSync(pagePath).size} bytes`);
rmSync(small);
