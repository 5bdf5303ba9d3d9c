// Several images at once: the lines of `gamemap --summary --json` as a
// table, one row an image, its name a button that opens it; and the
// summary's download, the array that gamemap prints over them all.
import { saveBlob } from './save_file.js';
import { replaceAll } from './long_list.js';

const section = document.getElementById('summary');
const body = document.querySelector('#summary-table tbody');
const count = document.getElementById('summary-count');
const save = document.getElementById('save-summary-json');
let chosen = [];

export function clearSummary() {
  section.hidden = true;
  body.replaceChildren();
  count.textContent = '';
  save.disabled = true;
}

// files: the images in their order ({name} alone for an archive's
// members); open(k) opens the k-th. Options: opens(k), whether the k-th
// has anything to open (its name is a button only then); words, the count
// that heads the table.
export function startSummary(files, open, { opens = () => true, words = `${files.length} images` } = {}) {
  clearSummary();
  section.hidden = false;
  chosen = files;
  count.textContent = words;
  replaceAll(body, files.map((file, k) => {
    const row = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    if (!opens(k)) {
      name.textContent = file.name;
      row.append(name);
      for (let cell = 0; cell < 5; ++cell) row.append(document.createElement('td'));
      return row;
    }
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
// Shown once the k-th file's first bytes have been read where they are
// needed (the mark of a text in UTF-16).
export async function showSummaryLine(k, line) {
  const image = JSON.parse(line);
  // A database text is no image, but a file like the others, as gamemap
  // counts them.
  if (image.kind === 'database text' && image.member === undefined) count.textContent = `${chosen.length} files`;
  const place = await firstNotWhole(image['first not whole'], chosen[k]);
  const cells = body.children[k].querySelectorAll('td');
  const engine = image.engine ? `${image.engine.number} (${image.engine.name})` : image.kind || 'none';
  const values = [image.size, engine, image.state, place, ending(image)];
  values.forEach((value, index) => {
    cells[index].textContent = String(value);
  });
  cells[2].className = `summary-state summary-${image.state.replace(/ /g, '-')}`;
}

// A game image names the table and its state, a database text the block
// and its line, as the summary's text does. A text of no block is one in
// UTF-16, named by its byte order mark; past its last block, its end.
async function firstNotWhole(place, file) {
  if (place === null || place === undefined) return '-';
  if (typeof place === 'string') return place;
  if (place.table !== undefined) return `${place.table} ${place.state}`;
  return `${place.block ?? await markOf(file) ?? 'end'} at line ${place.line}`;
}

const kMarks = [[[0xff, 0xfe], 'UTF-16LE'], [[0xfe, 0xff], 'UTF-16BE']];

async function markOf(file) {
  // An archive's member is not a File of the page's.
  if (!(file instanceof Blob)) return null;
  const head = new Uint8Array(await file.slice(0, 2).arrayBuffer().catch(() => new ArrayBuffer(0)));
  const found = kMarks.find(([bytes]) => bytes.every((byte, i) => head[i] === byte));
  return found ? found[1] : null;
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

// An archive among several: its row counts its members, each of which
// gamemap sums up as a file of its own.
export function showSummaryMembers(k, members) {
  const cells = body.children[k].querySelectorAll('td');
  const values = [chosen[k].size, '-', `${members} ${members === 1 ? 'member' : 'members'}`, '-',
                  'choose it to see each member'];
  values.forEach((value, index) => {
    cells[index].textContent = String(value);
  });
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
