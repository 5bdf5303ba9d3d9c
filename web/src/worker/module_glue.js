// Joined to the compiled module (emcc --post-js): the device that the
// database text is written to, the image mounted through WORKERFS, and the
// module's memory size. Inside the module, FS and WORKERFS are in scope.

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    open: function () {
      Module.onTextOpened();
    },
    close: function () {},
    write: function (stream, buffer, offset, length) {
      Module.onText(buffer.slice(offset, offset + length));
      return length;
    },
  });
  FS.mkdev('/dev/page-text', device);
});

// Mounts file (a File) alone in /image, which becomes the working directory,
// and has every read of it reported to onRead(end of the bytes read).
Module.mountImage = function (file, onRead) {
  FS.mkdir('/image');
  FS.mount(WORKERFS, { files: [file] }, '/image');
  FS.chdir('/image');
  var read = WORKERFS.stream_ops.read;
  WORKERFS.stream_ops.read = function (stream, buffer, offset, length, position) {
    var got = read(stream, buffer, offset, length, position);
    onRead(position + got);
    return got;
  };
};

Module.heapBytes = function () {
  return HEAPU8.length;
};
