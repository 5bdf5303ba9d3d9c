// Joined to the compiled module (emcc --js-library): the archive reader's
// inflater (src/archive/inflater_page.cpp). Each stream is a handle to a
// PieceInflater (piece_inflater.js) that Module.makeInflater, given by the
// worker, makes; without it every handle is 0 and deflated data reads as
// data that cannot be inflated.
mergeInto(LibraryManager.library, {
  $pageInflaters: { next: 1, open: {} },
  page_inflater_open__deps: ['$pageInflaters'],
  page_inflater_open: function () {
    if (typeof Module.makeInflater !== 'function') return 0;
    var handle = pageInflaters.next++;
    pageInflaters.open[handle] = Module.makeInflater();
    return handle;
  },
  page_inflater_restart__deps: ['$pageInflaters'],
  page_inflater_restart: function (handle) {
    pageInflaters.open[handle].restart();
  },
  page_inflater_inflate__deps: ['$pageInflaters'],
  page_inflater_inflate: function (handle, input, size, output, room, usedAt, madeAt) {
    // The views are made at each call: the memory may have grown since.
    var step = pageInflaters.open[handle].inflate(HEAPU8.subarray(input, input + size),
                                                  HEAPU8.subarray(output, output + room));
    HEAPU32[usedAt >> 2] = step.used;
    HEAPU32[madeAt >> 2] = step.made;
    return step.state;
  },
  page_inflater_close__deps: ['$pageInflaters'],
  page_inflater_close: function (handle) {
    delete pageInflaters.open[handle];
  },
});
