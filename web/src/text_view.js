// The database text: its first lines, its size, the button that saves it
// whole, and beside it, for an image that does not convert whole, that the
// text is not the whole game; and the progress lines of -v and -s in a pane
// of their own. A run that ends before gameconv opens its output has no
// text to show.
import { saveBlob, stem } from './save_file.js';

const kShownLines = 60;
const section = document.getElementById('text');
const head = document.getElementById('text-head');
const save = document.getElementById('save-text');
const size = document.getElementById('text-size');
const damage = document.getElementById('text-damage');
const verbose = document.getElementById('verbose');
const verboseLines = document.getElementById('verbose-lines');

export function clearText() {
  section.hidden = true;
  head.textContent = '';
  size.textContent = '';
  damage.hidden = true;
  damage.textContent = '';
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
  showDamage(result);
  showTextHead(result.textHead);
  return Promise.resolve();
}

// gameconv writes the text of an image it cannot convert whole as far as
// it goes, and past the image's end -1 and empty texts, which read back as
// a text: said beside the button, with gameconv's reason.
function showDamage(result) {
  if (result.status === 0) return;
  const last = `${result.messages}${result.err}`.trim().split('\n').pop();
  const reason = last.replace(/^(.*\/)?gameconv: /, '');
  damage.textContent = `This is the text of a damaged game, not the whole game: gameconv ended with status ` +
    `${result.status}${reason ? ` (${reason})` : ''}, and what it could not read from the image stands in it ` +
    'as -1 or as empty texts.';
  damage.hidden = false;
}

// Game texts are bytes; most images hold ASCII or Latin-1.
function decode(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes, { stream: true });
  } catch {
    return new TextDecoder('windows-1252').decode(bytes);
  }
}
