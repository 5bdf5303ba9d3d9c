// The conversion's two boxes: -s prints the progress lines of -v too, so
// ticking it ticks -v and holds it; and the version in the footer, the
// programs' own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launch, openPage, choose, text, waitForRun, root } from './browser.js';
import { convertNative, runNative } from './programs.js';

const example = join(root, 'examples/lighthouse.gam');
let chromium;
before(async () => {
  chromium = await launch();
});
after(() => chromium.close());

const box = (page, id) => page.$eval(`#option-${id}`, (b) => ({ checked: b.checked, disabled: b.disabled }));

// clicks: the boxes clicked in turn; then the boxes' state and the flags
// that the last run converted with.
const rows = [
  { shows: '-s ticks -v and holds it', clicks: ['headers'],
    verbose: { checked: true, disabled: true }, flags: '-s' },
  { shows: '-s unticked leaves -v unticked as it was', clicks: ['headers', 'headers'],
    verbose: { checked: false, disabled: false }, flags: '' },
  { shows: '-s unticked leaves -v ticked as it was', clicks: ['verbose', 'headers', 'headers'],
    verbose: { checked: true, disabled: false }, flags: '-v' },
  { shows: 'a click on the held -v changes nothing', clicks: ['headers', 'verbose'],
    verbose: { checked: true, disabled: true }, flags: '-s' },
];

for (const row of rows) {
  test(row.shows, async () => {
    const page = await openPage(chromium.browser);
    await choose(page, example);
    for (const id of row.clicks) {
      await page.click(`#option-${id}`);
      await waitForRun(page);
    }
    assert.deepEqual(await box(page, 'verbose'), row.verbose);
    assert.equal((await box(page, 'headers')).checked, row.flags === '-s');
    const native = convertNative(row.flags, example);
    const shown = row.flags ? (await text(page, '#verbose-lines')) + (await text(page, '#ending-message'))
                            : await text(page, '#ending-message');
    assert.equal(shown, native.out);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test("the footer names the programs' version", async () => {
  const page = await openPage(chromium.browser);
  const native = runNative('gamemap', ['--version'], example).out;
  const version = native.match(/^gamemap (\S+)\n$/)[1];
  assert.equal(await text(page, 'footer #version'), version);
  await page.close();
});

// Cancel stands only while a run goes on: once it has ended, whichever way,
// nothing is left to cancel.
const endings = [
  { shows: 'an image chosen alone', files: [example] },
  { shows: 'several files summed up', files: [example, join(root, 'examples/lighthouse.recipe')] },
];
for (const row of endings) {
  test(`Cancel goes once the run is done: ${row.shows}`, async () => {
    const page = await openPage(chromium.browser);
    await choose(page, row.files);
    assert.equal(await page.$eval('#run-state', (s) => s.dataset.state), 'done');
    assert.equal(await page.$eval('#cancel', (b) => b.offsetParent === null), true, 'Cancel is shown');
    await page.close();
  });
}
