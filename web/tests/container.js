// A file that holds three game images inside, none at its start, among
// markers that start no game: "NORTH" in a text, a lone "NORT" in zeros
// (counts of 0 are no game), a lone "SAVE". The images are built by the
// image builder from our recipes.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { root } from './browser.js';
import { makeImage } from './programs.js';

// Lower-case letters: no marker forms in them.
function noise(length, start) {
  let seed = start;
  const bytes = Buffer.alloc(length);
  for (let k = 0; k < length; ++k) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    bytes[k] = 0x61 + ((seed >>> 16) % 26);
  }
  return bytes;
}

// Writes dir/name; its path.
export function containerFile(dir, name = 'tape.bin') {
  const image = (recipe) => readFileSync(makeImage(recipe, dir));
  const own = (recipe) => image(join(root, 'web/tests/images', `${recipe}.recipe`));
  const parts = [
    noise(1001, 1),
    Buffer.from('NORTH of here NORT'),
    noise(300, 2),
    own('harbour'),
    noise(777, 3),
    Buffer.concat([Buffer.alloc(9000), Buffer.from('NORT'), Buffer.alloc(9000)]),
    noise(500, 6),
    own('chapel'),
    Buffer.from('SAVE'),
    noise(123, 4),
    image(join(root, 'examples/lighthouse.recipe')),
    noise(4096, 5),
  ];
  const path = join(dir, name);
  writeFileSync(path, Buffer.concat(parts));
  return path;
}

export { noise };
