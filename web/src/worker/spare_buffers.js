// Memory that has been used and may be used again: the slices the reader
// no longer keeps become the text's next batches. Fresh memory costs the
// system a page fault for every page first written, a fifth of the
// conversion's time for a large image.

const kMostSpares = 4;
const spares = [];

export const spareBuffers = {
  give(buffer) {
    if (spares.length < kMostSpares) spares.push(buffer);
  },
  take() {
    return spares.pop() || null;
  },
};
