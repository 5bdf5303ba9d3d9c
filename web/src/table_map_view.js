// The table map: gamemap's JSON rows as a table, each state by word and by
// colour, and the lines that gamemap prints above and below its table. A
// game image has tables, placed by their bytes; a database text has
// blocks, placed by their lines.
import { saveBlob, stem } from './save_file.js';
import { replaceAll } from './long_list.js';

const section = document.getElementById('map');
const head = document.querySelector('#map-table thead');
const body = document.querySelector('#map-table tbody');

const forms = {
  image: {
    heading: 'Table map',
    rows: (map) => map.tables,
    columns: ['table', 'start', 'end', 'size', 'entries', 'intact', 'state'],
    // What each state's colour stands for (docs/gamemap.md).
    legend: [
      ['whole', 'every byte of the table lies in the file'],
      ['cut', 'the end of the file cuts it'],
      ['beyond', 'it begins at or after the end of the file'],
      ['before', 'its start lies before the file'],
    ],
  },
  text: {
    heading: 'Block map',
    rows: (map) => map.blocks,
    columns: ['block', 'first line', 'last line', 'entries', 'read', 'state'],
    legend: [
      ['whole', 'every entry of the block reads'],
      ['stops', 'the text goes wrong or ends in it'],
      ['damaged', 'it reads, but holds a value outside its range, as a conversion writes past the end of its image'],
    ],
  },
};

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
  const form = Array.isArray(map.blocks) ? forms.text : forms.image;
  const rows = form.rows(map);
  // The text map is blocks: the file and counts, the table, the closing
  // lines; a file of no engine has no table.
  const blocks = text.out.replace(/\n$/, '').split('\n\n');
  document.getElementById('map-summary').textContent = blocks[0] + text.err;
  document.getElementById('map-closing').textContent = blocks.length > 1 ? blocks[blocks.length - 1] : '';

  document.getElementById('map-heading').textContent = form.heading;
  head.replaceChildren(tableRow(form.columns, null, 'col'));
  replaceAll(body, rows.map((row) => tableRow(form.columns.map((key) => row[key]), row.state)));
  if (form === forms.image && blocks.length === 3) {
    const trailing = blocks[1].split('\n').find((line) => line.startsWith('trailing'));
    // Its cells under the columns they belong to, the rest empty, so that
    // its size is no last cell, aligned as a state is.
    const cells = trailing ? trailing.split(/\s+/) : [];
    if (trailing) body.append(tableRow(form.columns.map((_, k) => cells[k]), null));
  }
  // A file of no engine has no table, and no states to tell apart.
  for (const id of ['map-box', 'map-legend']) document.getElementById(id).hidden = rows.length === 0;
  showLegend(form.legend);
  document.getElementById('save-map-json').onclick = () =>
    saveBlob(new Blob([json.out], { type: 'application/json' }), `${stem(fileName)}.json`);
  return map;
}

// state: the row's, which colours its last cell; scope: 'col' for the
// heading row.
function tableRow(cells, state, scope = 'row') {
  const row = document.createElement('tr');
  cells.forEach((value, index) => {
    const cell = document.createElement(index === 0 || scope === 'col' ? 'th' : 'td');
    if (index === 0 || scope === 'col') cell.scope = scope;
    cell.textContent = value === undefined ? '' : value === null ? '-' : String(value);
    if (index === cells.length - 1 && state) cell.className = `state state-${state}`;
    row.append(cell);
  });
  return row;
}

function showLegend(legend) {
  const list = document.getElementById('map-legend');
  replaceAll(list, legend.map(([state, meaning]) => {
    const item = document.createElement('li');
    const word = document.createElement('span');
    word.className = `state state-${state}`;
    word.textContent = state;
    item.append(word, `: ${meaning}`);
    return item;
  }));
}
