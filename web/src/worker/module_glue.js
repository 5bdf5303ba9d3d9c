// Joined to the compiled module (emcc --post-js): the device that the
// database text is written to, and what the worker needs of the module's
// inside. Here FS and WORKERFS are in scope.

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    open: function () {
      Module.onTextOpened();
    },
    close: function () {},
    // The bytes are lent: a view of the module's memory, valid for the call.
    write: function (stream, buffer, offset, length) {
      Module.onText(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
      return length;
    },
  });
  FS.mkdev('/dev/page-text', device);
});

Module.FS = FS;
Module.WORKERFS = WORKERFS;

Module.heapBytes = function () {
  return HEAPU8.length;
};
