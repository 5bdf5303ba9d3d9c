// The two ways to choose an image besides a click: the file button from the
// keyboard, and a file dropped on the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, waitForRun, text, root } from './browser.js';

const example = join(root, 'examples/lighthouse.gam');
let chromium;
before(async () => {
  chromium = await launch();
});
after(() => chromium.close());

const rows = [
  {
    shows: 'Tab reaches the labelled file button and Enter opens the file dialog',
    async choose(page) {
      let focused = '';
      for (let k = 0; k < 5 && focused !== 'choose-file'; ++k) {
        await page.keyboard.press('Tab');
        focused = await page.evaluate(() => document.activeElement.id);
      }
      assert.equal(focused, 'choose-file');
      assert.match(await page.evaluate(() => document.activeElement.textContent), /Choose a game image/);
      // The browser takes the dialog's interception a moment after asked.
      const chooser = page.waitForFileChooser({ timeout: 20000 });
      await new Promise((resolve) => setTimeout(resolve, 250));
      await page.keyboard.press('Enter');
      await (await chooser).accept([example]);
    },
  },
  {
    shows: 'a file dropped on the page is taken',
    async choose(page) {
      const bytes = [...readFileSync(example)];
      await page.evaluate((content) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(content)], 'lighthouse.gam'));
        const target = document.querySelector('main');
        for (const type of ['dragover', 'drop'])
          target.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, bytes);
    },
  },
];

for (const row of rows) {
  test(row.shows, async () => {
    const page = await openPage(chromium.browser);
    await row.choose(page);
    assert.equal(await waitForRun(page), 'done');
    assert.equal(await text(page, '#file-name'), 'lighthouse.gam');
    assert.equal(await text(page, '#text-size'), `${readFileSync(join(root, 'examples/lighthouse.txt')).length} bytes`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
