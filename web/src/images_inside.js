// A file whose start holds no game image but whose inside holds some: the
// images that `gamemap --scan --json` finds, one row each. An image is the
// File's slice over its extent, named as `gamemap --extract` names it
// (STEM@OFFSET.gam), so the page converts, maps and saves it exactly as
// the programs do the extracted file; the slice is not copied.
import { WorkerRun } from './worker_client.js';
import { startProgress, showProgress, endProgress } from './progress_view.js';
import { failureWords } from './run_failure.js';
import { saveBlob, stem } from './save_file.js';

const kJob = { name: 'scan', program: 'gamemap', flags: '--scan --json' };

const section = document.getElementById('inside');
const body = document.querySelector('#inside-table tbody');
const count = document.getElementById('inside-count');
let run = null;

export function clearInside() {
  if (run) run.cancel();
  run = null;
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
      listImages(container, file ? file.images : [], open);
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

function listImages(container, images, open) {
  section.hidden = false;
  count.textContent = `${container.name} holds ${images.length} game ${images.length === 1 ? 'image' : 'images'}.`;
  body.replaceChildren(...images.map((image) => {
    const row = document.createElement('tr');
    const offset = document.createElement('th');
    offset.scope = 'row';
    const go = document.createElement('button');
    go.type = 'button';
    go.className = 'link';
    go.textContent = `${image.offset} (0x${image.offset.toString(16).toUpperCase()})`;
    go.onclick = () => {
      for (const other of body.children) other.classList.toggle('opened', other === row);
      open(extractedImage(container, image));
    };
    offset.append(go);
    const where = image.inside === undefined ? image.class : `${image.class}, inside ${image.inside}`;
    const cells = [`${image.engine} (${image.name})`, `${image.extent} bytes`, where].map((words) => {
      const cell = document.createElement('td');
      cell.textContent = words;
      return cell;
    });
    const save = document.createElement('button');
    save.type = 'button';
    save.className = 'save-image';
    save.textContent = 'Save the image';
    save.onclick = () => {
      const file = extractedImage(container, image);
      saveBlob(file, file.name);
    };
    const saveCell = document.createElement('td');
    saveCell.append(save);
    row.append(offset, ...cells, saveCell);
    return row;
  }));
}
