// The progress bar over all the jobs of a run, the Cancel button and the
// run's state in words (data-state: running, done, cancelled or failed).

const section = document.getElementById('run');
const bar = document.getElementById('progress');
const label = document.getElementById('progress-label');
const state = document.getElementById('run-state');
const cancel = document.getElementById('cancel');

export function startProgress(onCancel) {
  section.hidden = false;
  bar.value = 0;
  label.textContent = 'Working';
  cancel.disabled = false;
  cancel.onclick = onCancel;
  setState('running', 'Reading the image…');
}

// done: the fraction of the whole run.
export function showProgress(what, done) {
  label.textContent = what;
  bar.value = done;
}

export function endProgress(kind, words) {
  cancel.disabled = true;
  setState(kind, words);
}

function setState(kind, words) {
  state.dataset.state = kind;
  state.textContent = words;
}
