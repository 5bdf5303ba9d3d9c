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

// The module is built so that a run can pause inside a read of a file and
// go on later: the call unwinds the module's stack, and when startWait's
// callback is called, the stack is wound up again and the same read is made
// once more from its start. Called at the start of the read: while ready()
// is false, startWait(wake) is called and true is returned, and the read
// must return at once; once it is made again, false is returned and it
// goes on.
Module.pauseUnless = function (ready, startWait) {
  if (Asyncify.state === Asyncify.State.Unwinding) return true;
  if (Asyncify.state === Asyncify.State.Rewinding || !ready()) {
    Asyncify.handleSleep(startWait);
    return Asyncify.state === Asyncify.State.Unwinding;
  }
  return false;
};

Module.FS = FS;
Module.WORKERFS = WORKERFS;

Module.heapBytes = function () {
  return HEAPU8.length;
};
