// The build worker: one run of gamebuild on a database text and a base
// image (or a bare image of an engine), both Files put whole in the
// module's memory file system, the image it builds handed back.
//
// From the page: {text, base, engine, output} (base a File, or null for a
// bare image of engine; output the name the image is saved under). To the
// page: {type: 'built', status, out, err, image}, image the bytes built
// (null when none were), or {type: 'failed', message} when the module
// stopped or a File could not be read.
import createGameconv from 'gameconv-module';

const streams = { 1: [], 2: [] };
const made = createGameconv({
  onStream: (stream, bytes) => streams[stream].push(bytes),
  onTextOpened: () => {},
  onText: () => {},
});

// The browser reads no File of 2 GiB or so in one piece, and says then
// that it could not be read, as of a file changed since it was chosen: the
// bytes are read a slice at a time into one buffer, whose making is where a
// file too large for the page fails (a RangeError). A file removed since
// it was chosen may read as fewer bytes than it had, and no fault: that is
// its change too.
const kSliceBytes = 64 << 20;

async function bytesOf(file) {
  const bytes = new Uint8Array(file.size);
  for (let at = 0; at < file.size; at += kSliceBytes) {
    const slice = new Uint8Array(await file.slice(at, at + kSliceBytes).arrayBuffer());
    if (slice.length !== Math.min(kSliceBytes, file.size - at))
      throw new DOMException(`${file.name} reads short`, 'NotReadableError');
    bytes.set(slice, at);
  }
  return bytes;
}

// Every file stands in the working folder under the name the reader knows,
// so that gamebuild's words name them as its own command line would; a
// name taken already goes in a folder named for the file's part in the
// build.
const kWork = '/work';

function placeFor(FS, name, taken, part) {
  if (!taken.includes(name)) return name;
  let folder = part;
  while (taken.includes(folder)) folder += '_';
  FS.mkdir(`${kWork}/${folder}`);
  return `${folder}/${name}`;
}

self.onmessage = async ({ data: { text, base, engine, output } }) => {
  try {
    const module = await made;
    const { FS } = module;
    const textBytes = await bytesOf(text);
    const baseBytes = base ? await bytesOf(base) : null;
    FS.mkdir(kWork);
    FS.chdir(kWork);
    FS.writeFile(text.name, textBytes, { canOwn: true });
    const baseName = base ? placeFor(FS, base.name, [text.name], 'base') : '';
    if (base) FS.writeFile(baseName, baseBytes, { canOwn: true });
    const outputName = placeFor(FS, output, [text.name, baseName], 'built');
    streams[1] = [];
    streams[2] = [];
    const status = await module.ccall('page_gamebuild', 'number', ['string', 'string', 'number', 'string'],
                                      [text.name, baseName, engine || 0, outputName], { async: true });
    const image = status === 0 ? FS.readFile(outputName) : null;
    self.postMessage({ type: 'built', status, out: joined(streams[1]), err: joined(streams[2]), image },
                     image ? [image.buffer] : []);
  } catch (error) {
    self.postMessage({ type: 'failed', message: String(error) });
  }
};

function joined(parts) {
  const decoder = new TextDecoder('utf-8');
  return parts.map((part) => decoder.decode(part, { stream: true })).join('') + decoder.decode();
}
