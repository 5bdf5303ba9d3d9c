// "Build an image": a database text and a base image (the image open on the
// page, or another chosen) built by gamebuild in a worker of its own, and
// the image saved as STEM-built.gam, STEM the text's name less its
// extension, so that it never takes the base's own name. The page decides
// nothing about the build: it shows what gamebuild printed, or in its own
// sentence why the run stopped.
import buildWorkerSource from 'build-worker-source';
import { saveBlob, stem } from './save_file.js';
import { failureWords } from './run_failure.js';

// The name the image built from the text named textName is saved under.
export function builtName(textName) {
  return `${stem(textName)}-built.gam`;
}

const workerUrl = URL.createObjectURL(new Blob([buildWorkerSource], { type: 'text/javascript' }));

// openImage() gives the game image open on the page, or null (a database
// text open there is no base).
export function watchBuild(openImage) {
  const $ = (id) => document.getElementById(id);
  const textInput = $('build-text');
  const baseInput = $('build-base');
  const button = $('build-run');
  const status = $('build-status');
  const lines = $('build-lines');
  const baseName = () => (baseInput.files[0] || openImage() || { name: 'none' }).name;
  const update = () => {
    // The browser notes a chosen file's size and time when first asked:
    // asked now, a file changed or removed before the build is known as
    // such, not read as what it has become.
    for (const input of [textInput, baseInput]) if (input.files[0]) void input.files[0].size;
    button.disabled = !textInput.files[0] || !(baseInput.files[0] || openImage());
    $('build-base-name').textContent = baseName();
  };
  textInput.addEventListener('change', update);
  baseInput.addEventListener('change', update);
  $('build').hidden = false;
  update();

  button.addEventListener('click', () => {
    const text = textInput.files[0];
    const base = baseInput.files[0] || openImage();
    const output = builtName(text.name);
    button.disabled = true;
    status.textContent = 'Building…';
    lines.textContent = '';
    const worker = new Worker(workerUrl);
    worker.onmessage = ({ data }) => {
      worker.terminate();
      button.disabled = false;
      if (data.type === 'failed') {
        status.textContent = failureWords(data.message, 'build');
        return;
      }
      status.textContent = `exit status ${data.status}`;
      lines.textContent = data.out + data.err;
      if (data.image) saveBlob(new Blob([data.image]), output);
    };
    worker.postMessage({ text, base, engine: 0, output });
  });
  return update;
}
