// gameconv's flags as the two boxes set them. -s prints the progress lines
// of -v too, so while it is ticked -v is ticked and cannot be unticked;
// unticking -s gives -v back as it was.

const options = document.getElementById('options');
const verbose = document.getElementById('option-verbose');
const headers = document.getElementById('option-headers');
let verboseBefore = verbose.checked;

export function conversionFlags() {
  return headers.checked ? '-s' : verbose.checked ? '-v' : '';
}

// A database text is not converted: its boxes would change nothing.
export function offerOptions(on) {
  options.disabled = !on;
}

export function watchOptions(onChange) {
  verbose.addEventListener('change', onChange);
  headers.addEventListener('change', () => {
    if (headers.checked) {
      verboseBefore = verbose.checked;
      verbose.checked = true;
    } else {
      verbose.checked = verboseBefore;
    }
    verbose.disabled = headers.checked;
    onChange();
  });
}
