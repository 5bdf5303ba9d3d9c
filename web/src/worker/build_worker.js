// The build worker: one run of gamebuild on a database text and a base
// image (or a bare image of an engine), both Files put whole in the
// module's memory file system, the image it builds handed back.
//
// From the page: {text, base, engine} (base a File, or null for a bare
// image of engine). To the page: {type: 'built', status, out, err, image},
// image the bytes built (null when none were), or {type: 'failed',
// message} when the module stopped.
import createGameconv from 'gameconv-module';

const streams = { 1: [], 2: [] };
const made = createGameconv({
  onStream: (stream, bytes) => streams[stream].push(bytes),
  onTextOpened: () => {},
  onText: () => {},
});

function joined(parts) {
  const decoder = new TextDecoder('utf-8');
  return parts.map((part) => decoder.decode(part, { stream: true })).join('') + decoder.decode();
}

async function put(FS, folder, file) {
  const path = `${folder}/${file.name}`;
  FS.mkdir(folder);
  FS.writeFile(path, new Uint8Array(await file.arrayBuffer()));
  return path;
}

self.onmessage = async ({ data: { text, base, engine } }) => {
  try {
    const module = await made;
    const { FS } = module;
    // The text in the working folder, so that its faults name it as the
    // program names a text beside it.
    await put(FS, '/work', text);
    FS.chdir('/work');
    const basePath = base ? await put(FS, '/base', base) : '';
    FS.mkdir('/built');
    const output = '/built/new.gam';
    streams[1] = [];
    streams[2] = [];
    const status = await module.ccall('page_gamebuild', 'number', ['string', 'string', 'number', 'string'],
                                      [text.name, basePath, engine || 0, output], { async: true });
    const image = status === 0 ? FS.readFile(output) : null;
    self.postMessage({ type: 'built', status, out: joined(streams[1]), err: joined(streams[2]), image },
                     image ? [image.buffer] : []);
  } catch (error) {
    self.postMessage({ type: 'failed', message: String(error) });
  }
};
