// A file whose start holds no game image but whose inside holds some: the
// images that `gamemap --scan --json` finds, one row each. An image is the
// File's slice over its extent, named as `gamemap --extract` names it
// (STEM@OFFSET.gam), so the page converts, maps and saves it exactly as
// the programs do the extracted file; the slice is not copied.
import { WorkerRun } from './worker_client.js';
import { startProgress, showProgress, endProgress } from './progress_view.js';
import { failureWords } from './run_failure.js';
import { saveBlob, stem } from './save_file.js';
import { ListWindow } from './long_list.js';

const kJob = { name: 'scan', program: 'gamemap', flags: '--scan --json' };

const section = document.getElementById('inside');
const body = document.querySelector('#inside-table tbody');
const count = document.getElementById('inside-count');
let run = null;
let shown = null;  // the ListWindow of the images found

export function clearInside() {
  if (run) run.cancel();
  run = null;
  if (shown) shown.hide();
  shown = null;
  section.hidden = true;
  body.replaceChildren();
  count.textContent = '';
}

// Whether the map of a file names game images inside it.
export function holdsImagesInside(map) {
  const inside = map && map['images inside'];
  return Boolean(inside && inside.count > 0);
}

// The image found at offset in container, as a File of its own.
export function extractedImage(container, image) {
  return new File([container.slice(image.offset, image.offset + image.extent)],
                  `${stem(container.name)}@${image.offset}.gam`);
}

// Scans container; open(file) opens an image found, the first at once.
export function scanInside(container, open) {
  clearInside();
  startProgress(() => {
    clearInside();
    endProgress('cancelled', 'Cancelled. Choose an image to start again.');
  });
  showProgress('Looking for game images inside', 0);
  run = new WorkerRun(container, [kJob], {
    jobStart() {},
    progress(name, done) {
      showProgress('Looking for game images inside', done);
    },
    textOpen() {},
    text() {},
    job(result) {
      // A file the scan could not read lists what was found before.
      const listing = result.out === '' ? [] : JSON.parse(result.out);
      const file = Array.isArray(listing) ? listing[0] : listing;
      listImages(container.name, file ? file.images : [], (image) => extractedImage(container, image), open);
    },
    done() {
      run = null;
      const first = body.querySelector('button.link');
      if (first) first.click();
      else endProgress('done', 'Done.');
    },
    failed(message, job) {
      run = null;
      endProgress('failed', failureWords(message, job));
    },
  });
}

// A file may hold images by the hundred thousand: they are shown a window
// at a time, of rows that take longer to lay out than a list's entries.
// fileOf(image): the image as a File of its own, to open and save; an
// image of an archive's member names it (image.member).
const kImagesShown = 500;
export function listImages(name, images, fileOf, open) {
  section.hidden = false;
  count.textContent = `${name} holds ${images.length} game ${images.length === 1 ? 'image' : 'images'}.`;
  let opened = -1;
  shown = new ListWindow(body, body.closest('.scroll-box'), {
    count: images.length, noun: 'image', size: kImagesShown, make: (k) => {
      const row = imageRow(images[k], fileOf, k === opened, () => {
        opened = k;
        for (const other of body.children) other.classList.toggle('opened', other === row);
        open(fileOf(images[k]));
      });
      return row;
    },
  });
}

function imageRow(image, fileOf, opened, go) {
  const row = document.createElement('tr');
  row.classList.toggle('opened', opened);
  const offset = document.createElement('th');
  offset.scope = 'row';
  const link = document.createElement('button');
  link.type = 'button';
  link.className = 'link';
  link.textContent = `${image.offset} (0x${image.offset.toString(16).toUpperCase()})`;
  link.onclick = go;
  offset.append(link);
  row.append(offset);
  let where = image.inside === undefined ? image.class : `${image.class}, inside ${image.inside}`;
  if (image.member !== undefined) where += `, in ${image.member}`;
  for (const words of [`${image.engine} (${image.name})`, `${image.extent} bytes`, where]) {
    const cell = document.createElement('td');
    cell.textContent = words;
    row.append(cell);
  }
  const save = document.createElement('button');
  save.type = 'button';
  save.className = 'save-image';
  save.textContent = 'Save the image';
  save.onclick = () => {
    const file = fileOf(image);
    saveBlob(file, file.name);
  };
  const saveCell = document.createElement('td');
  saveCell.append(save);
  row.append(saveCell);
  return row;
}
