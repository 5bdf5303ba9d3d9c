// Writes the one self-contained page: the compiled module and the worker
// (with fflate, which inflates archives' members) bundled into a string, the page's modules and @viz-js/viz bundled into one
// script, both inlined with the styles into the HTML, and the version that
// the build wrote beside the module (MODULE.version) in the footer. The
// page's policy lets run only that script, named by its hash.
//   node build_page.mjs MODULE.js OUT.html
import { build } from 'esbuild';
import { createHash } from 'node:crypto';
import { readFile, writeFile, mkdir } from 'node:fs/promises';
import { dirname, resolve } from 'node:path';

const [modulePath, outPath] = process.argv.slice(2);
const here = dirname(new URL(import.meta.url).pathname);
const source = (name) => resolve(here, 'src', name);

// Resolves a bare name to given source text.
const virtual = (name, contents) => ({
  name,
  setup(b) {
    b.onResolve({ filter: new RegExp(`^${name}$`) }, () => ({ path: name, namespace: 'virtual' }));
    b.onLoad({ filter: new RegExp(`^${name}$`), namespace: 'virtual' }, () => contents());
  },
});

const bundle = async (entry, plugins) => {
  const result = await build({
    entryPoints: [entry], bundle: true, format: 'iife', write: false, minify: true,
    target: 'chrome100', logLevel: 'warning', plugins,
  });
  return result.outputFiles[0].text;
};

const worker = await bundle(source('worker/worker.js'), [
  virtual('gameconv-module', async () => ({
    contents: await readFile(modulePath, 'utf8'), loader: 'js', resolveDir: here,
  })),
]);
const reader = await bundle(source('reader/reader.js'), []);
const buildWorker = await bundle(source('worker/build_worker.js'), [
  virtual('gameconv-module', async () => ({
    contents: await readFile(modulePath, 'utf8'), loader: 'js', resolveDir: here,
  })),
]);
const sourceOf = (name, text) =>
  virtual(name, () => ({ contents: `export default ${JSON.stringify(text)};`, loader: 'js' }));
const script = await bundle(source('main.js'), [
  sourceOf('worker-source', worker), sourceOf('reader-source', reader),
  sourceOf('build-worker-source', buildWorker),
]);

const template = await readFile(source('page.html'), 'utf8');
const style = await readFile(source('page.css'), 'utf8');
// Inside a script element only "</script" would end it early.
const inline = (text) => text.replace(/<\/script/gi, '<\\/script');
const version = (await readFile(modulePath.replace(/\.js$/, '.version'), 'utf8')).trim();
// The browser hashes the script as its parser reads it, each CR LF or CR
// as LF; a raw CR can stand only where it means a line end.
const inlined = inline(script).replace(/\r\n?/g, '\n');
const hash = `'sha256-${createHash('sha256').update(inlined, 'utf8').digest('base64')}'`;
const page = template.replace('/*STYLE*/', () => style).replace('/*VERSION*/', () => version)
  .replace("'/*SCRIPT-HASH*/'", () => hash).replace('/*SCRIPT*/', () => inlined);
await mkdir(dirname(outPath), { recursive: true });
await writeFile(outPath, page);
console.log(`wrote ${outPath}, ${Buffer.byteLength(page)} bytes`);
