// The table map: gamemap's JSON rows as a table, each state by word and by
// colour, and the lines that gamemap prints above and below its table.
import { saveBlob, stem } from './save_file.js';

const section = document.getElementById('map');
const body = document.querySelector('#map-table tbody');
const columns = ['table', 'start', 'end', 'size', 'entries', 'intact', 'state'];

// What each state's colour stands for (docs/gamemap.md).
const legend = [
  ['whole', 'every byte of the table lies in the file'],
  ['cut', 'the end of the file cuts it'],
  ['beyond', 'it begins at or after the end of the file'],
  ['before', 'its start lies before the file'],
];

export function clearMap() {
  section.hidden = true;
  body.replaceChildren();
  document.getElementById('map-summary').textContent = '';
  document.getElementById('map-closing').textContent = '';
}

// json, text: what `gamemap --json` and `gamemap` printed.
export function showMap(json, text, fileName) {
  section.hidden = false;
  const map = JSON.parse(json.out);
  // The text map is blocks: the file and counts, the table, the closing
  // lines; an image of no engine has no table.
  const blocks = text.out.replace(/\n$/, '').split('\n\n');
  document.getElementById('map-summary').textContent = blocks[0] + text.err;
  document.getElementById('map-closing').textContent = blocks.length > 1 ? blocks[blocks.length - 1] : '';

  body.replaceChildren(...map.tables.map((row) => tableRow(columns.map((key) => row[key]), row.state)));
  if (blocks.length === 3) {
    const trailing = blocks[1].split('\n').find((line) => line.startsWith('trailing'));
    if (trailing) body.append(tableRow(trailing.split(/\s+/), null));
  }
  // A file of no engine has no table, and no states to tell apart.
  for (const id of ['map-box', 'map-legend']) document.getElementById(id).hidden = map.tables.length === 0;
  showLegend();
  document.getElementById('save-map-json').onclick = () =>
    saveBlob(new Blob([json.out], { type: 'application/json' }), `${stem(fileName)}.json`);
  return map;
}

function tableRow(cells, state) {
  const row = document.createElement('tr');
  cells.forEach((value, index) => {
    const cell = document.createElement(index === 0 ? 'th' : 'td');
    if (index === 0) cell.scope = 'row';
    cell.textContent = value === undefined ? '' : String(value);
    if (index === columns.length - 1 && state) cell.className = `state state-${state}`;
    row.append(cell);
  });
  return row;
}

function showLegend() {
  const list = document.getElementById('map-legend');
  list.replaceChildren(...legend.map(([state, meaning]) => {
    const item = document.createElement('li');
    const word = document.createElement('span');
    word.className = `state state-${state}`;
    word.textContent = state;
    item.append(word, `: ${meaning}`);
    return item;
  }));
}
