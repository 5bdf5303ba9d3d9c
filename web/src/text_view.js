// The database text: its first lines, its size, the button that saves it
// whole; and the progress lines of -v and -s in a pane of their own. A run
// that ends before gameconv opens its output has no text to show.
import { saveBlob, stem } from './save_file.js';

const kShownLines = 60;
const section = document.getElementById('text');
const head = document.getElementById('text-head');
const save = document.getElementById('save-text');
const size = document.getElementById('text-size');
const verbose = document.getElementById('verbose');
const verboseLines = document.getElementById('verbose-lines');

export function clearText() {
  section.hidden = true;
  head.textContent = '';
  size.textContent = '';
  save.disabled = true;
  save.onclick = null;
  verbose.hidden = true;
  verboseLines.textContent = '';
}

// bytes: the text's first bytes.
export function showTextHead(bytes) {
  section.hidden = false;
  const lines = decode(bytes).split('\n');
  head.textContent = lines.slice(0, kShownLines).join('\n');
}

export function showText(result, fileName, flags) {
  verbose.hidden = flags === '';
  verboseLines.textContent = result.out;
  if (result.text === null) {
    section.hidden = true;
    return Promise.resolve();
  }
  section.hidden = false;
  size.textContent = `${result.text.size} bytes`;
  save.disabled = false;
  save.onclick = () => saveBlob(result.text, `${stem(fileName)}.txt`);
  showTextHead(result.textHead);
  return Promise.resolve();
}

// Game texts are bytes; most images hold ASCII or Latin-1.
function decode(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes, { stream: true });
  } catch {
    return new TextDecoder('windows-1252').decode(bytes);
  }
}
