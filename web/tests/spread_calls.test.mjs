// No list is spread into a call in the page's sources: each entry of a
// spread takes a slot of the stack, and a list of a few hundred thousand
// (rooms, images inside, files chosen) overflows it. Runs in node alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { root } from './browser.js';

const sources = (dir) => readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
  entry.isDirectory() ? sources(join(dir, entry.name))
    : entry.name.endsWith('.js') ? [join(dir, entry.name)] : []);

// The lines where "..." stands right inside the parentheses of a call: the
// brackets are followed through the code, its strings and comments left
// out (a template's ${} is code again).
function spreadsIntoCalls(code) {
  const found = [];
  const open = [];  // '(', '[', '{' and '${' still open
  let line = 1;
  for (let k = 0; k < code.length; ++k) {
    const c = code[k];
    if (c === '\n') ++line;
    else if (code.startsWith('//', k)) k = code.indexOf('\n', k) - 1;
    else if (code.startsWith('/*', k)) {
      const end = code.indexOf('*/', k);
      line += code.slice(k, end).split('\n').length - 1;
      k = end + 1;
    } else if (c === "'" || c === '"') {
      for (++k; code[k] !== c; ++k) if (code[k] === '\\') ++k;
    } else if (c === '`' || (c === '}' && open[open.length - 1] === '${')) {
      if (c === '}') open.pop();
      for (++k; code[k] !== '`'; ++k) {
        if (code[k] === '\\') ++k;
        else if (code[k] === '\n') ++line;
        else if (code.startsWith('${', k)) {
          open.push('${');
          ++k;
          break;
        }
      }
    } else if ('([{'.includes(c)) open.push(c);
    else if (')]}'.includes(c)) open.pop();
    else if (code.startsWith('...', k)) {
      if (open[open.length - 1] === '(') found.push(line);
      k += 2;
    }
  }
  return found;
}

test('the scanner finds a spread into a call, and no other spread', () => {
  assert.deepEqual(spreadsIntoCalls('a(...b);\nc([...d], {...e});\n// f(...g)\nh(`${i(...j)}`);\n'), [1, 4]);
});

test("no list is spread into a call in the page's sources", () => {
  const found = sources(join(root, 'web/src')).flatMap((path) =>
    spreadsIntoCalls(readFileSync(path, 'utf8')).map((line) => `${relative(root, path)}:${line}`));
  assert.deepEqual(found, []);
});
