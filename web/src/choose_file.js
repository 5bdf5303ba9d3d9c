// Choosing images: the button opens the file dialog; files dropped anywhere
// on the page are taken too. onFiles gets every file chosen at once.

// The browser may look at a chosen file first when it is read; asking its
// size takes the browser's look at once, so that a file changed or removed
// after it was chosen is refused when read rather than read as it then is.
function taken(files) {
  for (const file of files) void file.size;
  return files;
}

export function watchChoice(onFiles) {
  const input = document.getElementById('file-input');
  const button = document.getElementById('choose-file');
  const zone = document.getElementById('drop-zone');

  button.addEventListener('click', () => input.click());
  input.addEventListener('change', () => {
    const files = taken([...input.files]);
    // Cleared, so that the same file chosen again (after it changed, say)
    // is a change too.
    input.value = '';
    if (files.length > 0) onFiles(files);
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
    const files = taken([...event.dataTransfer.files]);
    if (files.length > 0) onFiles(files);
  });
}
