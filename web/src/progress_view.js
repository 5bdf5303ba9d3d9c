// The progress bar over all the jobs of a run, the Cancel button and the
// run's state in words (data-state: running, done, cancelled or failed),
// with the conversion's time, memory and reach (data-seconds, data-heap in
// bytes, data-read: the furthest byte read; data-kept: the most bytes of
// the file's slices the readers keep), told in words when asked for.

const section = document.getElementById('run');
const bar = document.getElementById('progress');
const label = document.getElementById('progress-label');
const state = document.getElementById('run-state');
const cancel = document.getElementById('cancel');
const figures = document.getElementById('figures');

export function startProgress(onCancel) {
  section.hidden = false;
  conversion = null;
  figures.hidden = true;
  for (const key of ['seconds', 'heap', 'read', 'kept']) delete state.dataset[key];
  bar.value = 0;
  label.textContent = 'Working';
  cancel.hidden = false;
  cancel.onclick = onCancel;
  setState('running', 'Reading the image…');
}

// done: the fraction of the whole run.
export function showProgress(what, done) {
  label.textContent = what;
  bar.value = done;
}

let conversion = null;

// figures: {seconds, heap, read, kept} of a conversion in this run.
export function recordConversion(figures) {
  conversion = figures;
  Object.assign(state.dataset, figures);
}

// Cancel goes with the run: nothing is left to cancel.
export function endProgress(kind, words) {
  cancel.hidden = true;
  label.textContent = 'Progress';
  if (kind === 'done' && conversion) {
    figures.hidden = false;
    document.getElementById('figures-text').textContent =
      `Converted in ${conversion.seconds.toFixed(2)} s, with ` +
      `${(conversion.heap / 1048576).toFixed(1)} MiB of WebAssembly memory and at most ` +
      `${(conversion.kept / 1048576).toFixed(0)} MiB of the file's slices.`;
  }
  setState(kind, words);
}

function setState(kind, words) {
  state.dataset.state = kind;
  state.textContent = words;
}
