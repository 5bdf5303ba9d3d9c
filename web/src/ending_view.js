// How gameconv ended: its exit status and its message lines, as it prints
// them.

const section = document.getElementById('ending');

export function clearEnding() {
  section.hidden = true;
}

export function showEnding(result) {
  section.hidden = false;
  section.classList.toggle('failed', result.status !== 0);
  document.getElementById('ending-status').textContent = String(result.status);
  document.getElementById('ending-message').textContent = result.messages + result.err;
}
