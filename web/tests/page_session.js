// The set-up most page tests share: the built page open in a browser of its
// own, and a scratch folder for the files the tests choose; close() ends the
// browser and removes the folder.
import { launch, openPage } from './browser.js';
import { workDir } from './programs.js';

export async function openPageAndFolder() {
  const work = workDir();
  const chromium = await launch();
  const page = await openPage(chromium.browser);
  return {
    page,
    work,
    async close() {
      await chromium.close();
      work.remove();
    },
  };
}
