// The native programs built in the same tree, and game images made by the
// image builder from recipes, for the page to be held against.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync, openSync, writeSync, closeSync, ftruncateSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { root } from './browser.js';

// GAMECONV_BUILD names the native build; build/ otherwise.
const build = process.env.GAMECONV_BUILD || join(root, 'build');
for (const program of ['gameconv', 'gamemap', 'make_image'])
  if (!existsSync(join(build, program))) throw new Error(`no ${program} in ${build}: run ./build.sh test`);

export function workDir() {
  const dir = mkdtempSync(join(tmpdir(), 'gameconv-page-'));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Builds the image that recipe (a path) describes into dir; its path.
export function makeImage(recipe, dir, name = basename(recipe).replace(/\.recipe$/, '.gam')) {
  const image = join(dir, name);
  execFileSync(join(build, 'make_image'), [recipe, image]);
  return image;
}

// The same from recipe text.
export function makeImageFrom(text, dir, name) {
  const recipe = join(dir, `${name}.recipe`);
  writeFileSync(recipe, text);
  return makeImage(recipe, dir, name);
}

// Runs a program in the image's folder with the image named as the page
// names it, by its file name, and the program by its name alone as argv[0]. {status, out, err}; for gameconv with an
// output file, text (a Buffer, or null when the run left none).
export function runNative(program, args, image) {
  const cwd = dirname(image);
  const result = spawnSync(join(build, program), [...args, basename(image)], {
    cwd, argv0: program, maxBuffer: 1 << 30,
  });
  return { status: result.status, out: result.stdout.toString('utf8'), err: result.stderr.toString('utf8') };
}

export function convertNative(flags, image) {
  const cwd = dirname(image);
  const output = join(cwd, 'native-output.txt');
  rmSync(output, { force: true });
  const args = [...(flags ? [flags] : []), basename(image), output];
  const result = spawnSync(join(build, 'gameconv'), args, { cwd, argv0: 'gameconv', maxBuffer: 1 << 30 });
  const text = existsSync(output) ? readFileSync(output) : null;
  rmSync(output, { force: true });
  return { status: result.status, out: result.stdout.toString('utf8'), err: result.stderr.toString('utf8'), text };
}

// A file of size bytes that no engine claims: random bytes at its head, where
// the engines put their markers, and a hole after them.
export function unclaimedFile(path, size, head = 1 << 20) {
  const fd = openSync(path, 'w');
  let seed = 12345;
  const bytes = Buffer.alloc(Math.min(head, size));
  for (let i = 0; i < bytes.length; ++i) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    bytes[i] = seed >>> 24;
  }
  writeSync(fd, bytes);
  ftruncateSync(fd, size);
  closeSync(fd);
  return path;
}

// The recipe of a large engine-0 game: count rooms, messages and items whose
// texts are length bytes of printable letters, the same for the same counts.
// Written as bytes: a string built a letter at a time would take minutes.
export function largeRecipe(count, length) {
  const letters = Buffer.from('abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ.,;:!?0123456789');
  const head = Buffer.from('engine 0\nwordlength 4\naction 150 4 0 0 0 0 300 0\nword "GO" "NORTH"\n');
  const prefixes = [];
  for (let n = 0; n < count; ++n) prefixes.push('room 1 2 3 4 5 6 ');
  for (let n = 0; n < count; ++n) prefixes.push('message ');
  for (let n = 0; n < count; ++n) prefixes.push(`item ${n % 256} `);
  const total = head.length + prefixes.reduce((sum, p) => sum + p.length + length + 3, 0);
  const recipe = Buffer.alloc(total);
  let at = head.copy(recipe, 0);
  let seed = 1;
  for (const prefix of prefixes) {
    at += recipe.write(prefix, at, 'latin1');
    recipe[at++] = 0x22;
    for (let i = 0; i < length; ++i) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      recipe[at++] = letters[(seed >>> 16) % letters.length];
    }
    recipe[at++] = 0x22;
    recipe[at++] = 0x0a;
  }
  return recipe;
}
