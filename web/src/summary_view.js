// Several images at once: the lines of `gamemap --summary --json` as a
// table, one row an image, its name a button that opens it; and the
// summary's download, the array that gamemap prints over them all.
import { saveBlob } from './save_file.js';
import { replaceAll } from './long_list.js';

const section = document.getElementById('summary');
const body = document.querySelector('#summary-table tbody');
const count = document.getElementById('summary-count');
const save = document.getElementById('save-summary-json');

export function clearSummary() {
  section.hidden = true;
  body.replaceChildren();
  count.textContent = '';
  save.disabled = true;
}

// files: the images in their order; open(k) opens the k-th.
export function startSummary(files, open) {
  clearSummary();
  section.hidden = false;
  count.textContent = `${files.length} images`;
  replaceAll(body, files.map((file, k) => {
    const row = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'link';
    button.textContent = file.name;
    button.onclick = () => {
      for (const other of body.children) other.classList.toggle('opened', other === row);
      open(k);
    };
    name.append(button);
    row.append(name);
    for (let cell = 0; cell < 5; ++cell) row.append(document.createElement('td'));
    return row;
  }));
}

// line: the image's object as gamemap prints it, one line of its array.
export function showSummaryLine(k, line) {
  const image = JSON.parse(line);
  const cells = body.children[k].querySelectorAll('td');
  const engine = image.engine ? `${image.engine.number} (${image.engine.name})` : image.kind || 'none';
  const values = [image.size, engine, image.state, firstNotWhole(image['first not whole']), ending(image)];
  values.forEach((value, index) => {
    cells[index].textContent = String(value);
  });
  cells[2].className = `summary-state summary-${image.state.replace(/ /g, '-')}`;
}

// A game image names the table and its state, a database text the block
// and its line, as the summary's text does.
function firstNotWhole(place) {
  if (place === null || place === undefined) return '-';
  if (typeof place === 'string') return place;
  return place.table !== undefined ? `${place.table} ${place.state}` : `${place.block} at line ${place.line}`;
}

// How gameconv ends on an image, or where a database text goes wrong.
function ending(image) {
  if (image.error !== null) return image.error;
  const { conversion, fault } = image;
  if (conversion) {
    return conversion.message === null ? `status ${conversion.status}`
      : `status ${conversion.status}: ${conversion.message}`;
  }
  if (fault) return `line ${fault.line}: ${fault.message}`;
  // A text that reads whole may hold a value outside its field's range.
  const { damage } = image;
  return damage ? `reads every block; line ${damage.line}: ${damage.message}` : 'reads every block';
}

// An image the page could not read at all.
export function showSummaryFailure(k, words) {
  const cells = body.children[k].querySelectorAll('td');
  cells[4].textContent = words;
}

// lines: every image's line, in order, as gamemap prints its array.
export function offerSummary(lines) {
  save.disabled = false;
  save.onclick = () => saveBlob(new Blob([`[\n${lines.join(',\n')}\n]\n`], { type: 'application/json' }),
                                'summary.json');
}
