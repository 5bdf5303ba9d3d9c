// What the page says when a run stops. A File that changed or was removed
// since it was chosen cannot be read again; the browser names that a
// NotReadableError or a NotFoundError, with words meant for developers.

const kChanged = 'The file changed or can no longer be read: choose it again.';

// message: the worker's, "Name: words".
export function failureWords(message) {
  if (/^(NotReadableError|NotFoundError)\b/.test(message)) return kChanged;
  return `The run stopped: ${message}`;
}
