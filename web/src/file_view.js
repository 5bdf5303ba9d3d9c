// The chosen file's name and size, and the engine as gamemap's JSON map
// names it.

const section = document.getElementById('file');

export function showFile(file) {
  section.hidden = false;
  document.getElementById('file-name').textContent = file.name;
  document.getElementById('file-size').textContent = `${file.size} bytes`;
  document.getElementById('file-engine').textContent = '';
}

export function showEngine(map) {
  const engine = map.engine;
  document.getElementById('file-engine').textContent =
    engine ? `${engine.number} (${engine.name})` : 'none';
}
