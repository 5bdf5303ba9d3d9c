// Choosing an image: the button opens the file dialog; a file dropped
// anywhere on the page is taken too.

export function watchChoice(onFile) {
  const input = document.getElementById('file-input');
  const button = document.getElementById('choose-file');
  const zone = document.getElementById('drop-zone');

  button.addEventListener('click', () => input.click());
  input.addEventListener('change', () => {
    if (input.files.length > 0) onFile(input.files[0]);
  });

  // Without these the browser would open a dropped file in place of the page.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('over');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) zone.classList.remove('over');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) onFile(file);
  });
}
