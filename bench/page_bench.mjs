// The page's row of the benchmark: the page converting a 256 MiB image
// (worker, WORKERFS, the File read by the page's readers, the text streamed
// into a Blob) beside the browser's read floor (a worker reading the same
// File once, front to back, in the page's slice size; and, as the page
// reads it, its readers side by side) and the native gameconv converting
// it to a file; the page's memory after a 1 MiB and after the large image.
//   node bench/page_bench.mjs BUILD-DIR WORK-DIR [--quick]
import { spawnSync, execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launch, openPage, choose, waitForRun, pagePath } from '../web/tests/browser.js';
import { largeRecipe } from '../web/tests/large_recipe.js';
import { kSliceBytes, kReaders } from '../web/src/file_slices.js';

const [build, work] = process.argv.slice(2, 4).map((p) => resolve(p));
const quick = process.argv.includes('--quick');
const runs = quick ? 1 : 3;
mkdirSync(work, { recursive: true });

function makeImage(count, name) {
  const recipe = join(work, `${name}.recipe`);
  writeFileSync(recipe, largeRecipe(count, 1366));
  const image = join(work, name);
  execFileSync(join(build, 'make_image'), [recipe, image]);
  rmSync(recipe);
  return image;
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mib = (bytes) => (bytes / 1048576).toFixed(1);

// 3 x 65536 texts of 1366 bytes: 256 MiB and some, as the native rows.
const large = makeImage(quick ? 4096 : 65536, 'page-large.gam');
const small = makeImage(256, 'page-one-mib.gam');

const chromium = await launch();
const page = await openPage(chromium.browser);

// The floor: the chosen File read once in the page's slices by one worker,
// front to back; and, as the page reads it, by kReaders workers side by
// side, slice k by worker k modulo kReaders. From the first slice asked for
// to the last one read.
await page.evaluate(() => {
  const input = document.createElement('input');
  input.type = 'file';
  input.id = 'bench-file';
  document.body.append(input);
});
await (await page.$('#bench-file')).uploadFile(large);
const readFloor = (workers) => page.evaluate((slice, workers) => new Promise((done) => {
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

// The page: gameconv alone, as a change of the -v box runs it, in a new
// worker; from the change to the text's Blob in the page.
await choose(page, large);
const pageRun = async () => {
  for (let k = 0; k < 2; ++k) {
    await page.click('#option-verbose');
    await waitForRun(page, 600000);
  }
  return page.$eval('#run-state', (s) => ({ seconds: Number(s.dataset.seconds), heap: Number(s.dataset.heap) }));
};

const nativeRun = () => {
  const out = join(work, 'page-native.txt');
  const began = process.hrtime.bigint();
  const result = spawnSync(join(build, 'gameconv'), [large, out]);
  const seconds = Number(process.hrtime.bigint() - began) / 1e9;
  if (result.status !== 0) throw new Error('gameconv failed on the large image');
  rmSync(out);
  return seconds;
};

const floors = [], readerFloors = [], pages = [], natives = [];
let heapLarge = 0;
for (let r = 0; r < runs; ++r) {
  floors.push(await readFloor(1));
  readerFloors.push(await readFloor(kReaders));
  const run = await pageRun();
  pages.push(run.seconds);
  heapLarge = run.heap;
  natives.push(nativeRun());
}
await choose(page, small);
const heapSmall = await page.$eval('#run-state', (s) => Number(s.dataset.heap));
await chromium.close();

const size = statSync(large).size;
const [floor, readersFloor, converted, native] =
  [median(floors), median(readerFloors), median(pages), median(natives)];
console.log(`\nthe page in chromium, medians of ${runs} run${runs > 1 ? 's' : ''}${quick ? ' (quick)' : ''}:`);
console.log(`${'image'.padEnd(26)} ${'page'.padStart(9)} ${'floor'.padStart(9)} ${'native'.padStart(9)} ` +
            `${'page/floor'.padStart(11)} ${'page/native'.padStart(12)}`);
console.log(`${`engine 0, ${mib(size)} MiB`.padEnd(26)} ${converted.toFixed(3).padStart(8)}s ` +
            `${floor.toFixed(3).padStart(8)}s ${native.toFixed(3).padStart(8)}s ` +
            `${(converted / floor).toFixed(2).padStart(10)}x ${(converted / native).toFixed(2).padStart(11)}x`);
console.log(`floor: the File read once in ${kSliceBytes / 1048576} MiB slices by a worker; ` +
            `target: the page within 2x the floor${quick ? '' : converted <= 2 * floor ? ' (met)' : ' (not met)'}`);
console.log(`the page reads with ${kReaders} workers side by side; read so, the File takes ` +
            `${readersFloor.toFixed(3)}s, and the page ${(converted / readersFloor).toFixed(2)}x that`);
console.log(`WebAssembly memory: ${mib(heapSmall)} MiB after a ${mib(statSync(small).size)} MiB image, ` +
            `${mib(heapLarge)} MiB after the ${mib(size)} MiB image`);
console.log(`the page: ${pagePath}, ${statSync(pagePath).size} bytes`);
rmSync(large);
rmSync(small);
