// What the page says when a run stops: what stopped and why, in a sentence
// for the reader. The module's and the browser's own words are meant for
// developers: they go to the console, never to the page. A File that
// changed or was removed since it was chosen cannot be read again; the
// browser names that a NotReadableError or a NotFoundError.

const kChanged = 'The file changed or can no longer be read: choose it again.';

// The most memory the page gives a program's module (MAXIMUM_MEMORY in
// src/web/CMakeLists.txt).
const kModuleMemory = '256 MiB';

// What each job does, in words, and the command line that does the same
// with the machine's memory.
const kJobs = {
  'map-json': ['Mapping the tables', 'gamemap --json'],
  'map-text': ['Mapping the tables', 'gamemap'],
  'rooms-dot': ['Drawing the room graph', 'gamemap --rooms'],
  'rooms-json': ['Reading the rooms', 'gamemap --rooms --json'],
  text: ['The conversion', 'gameconv'],
  summary: ['Summing up the file', 'gamemap --summary'],
  scan: ['Looking for game images inside', 'gamemap --scan'],
  extract: ['Taking out the game images', 'gamemap --extract'],
  build: ['The build', 'gamebuild'],
};

// A module that asks for more memory than it may have aborts, or throws
// as the browser refuses it: a buffer of a file too large for the page is
// a RangeError, whatever its words.
const kOutOfMemory = /^RangeError\b|Aborted\(|out of memory|Cannot enlarge memory|Array buffer allocation failed|Invalid array length/i;

// message: the worker's, "Name: words"; job: the name of the job that was
// running, or null.
export function failureWords(message, job = null) {
  if (/^(NotReadableError|NotFoundError)\b/.test(message)) return kChanged;
  console.error(`the run stopped${job ? ` in ${job}` : ''}: ${message}`);
  const [what, command] = kJobs[job] || ['The run', null];
  if (kOutOfMemory.test(message)) {
    return `${what} stopped: it needs more memory than the page may give a program (${kModuleMemory}).` +
      (command ? ` On the command line, ${command} does the same work with the machine's memory.` : '');
  }
  return `${what} stopped before its end, on a fault of the page rather than of the file; ` +
    'choosing the file again runs it again.';
}
