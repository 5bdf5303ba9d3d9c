// The native programs built in the same tree, and game images made by the
// image builder from recipes, for the page to be held against.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync, openSync, writeSync, closeSync, ftruncateSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { root } from './browser.js';
export { largeRecipe } from './large_recipe.js';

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
