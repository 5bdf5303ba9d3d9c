// Joined to the compiled module (emcc --js-library): the module's reads at
// a position. Emscripten's own fd_pread takes only the low 32 bits of the
// offset, so that a read past 2 GiB fails (a negative position) and one
// past 4 GiB reads the bytes 4 GiB before it; this one takes the whole
// 64-bit offset, exact up to 2^53 bytes, far past any File.
mergeInto(LibraryManager.library, {
  fd_pread__deps: ['$SYSCALLS', '$FS'],
  fd_pread__sig: 'iiiiiii',
  fd_pread: function (fd, iov, iovcnt, offsetLow, offsetHigh, pnum) {
    try {
      var offset = (offsetLow >>> 0) + offsetHigh * 4294967296;
      var stream = SYSCALLS.getStreamFromFD(fd);
      HEAP32[pnum >> 2] = SYSCALLS.doReadv(stream, iov, iovcnt, offset);
      return 0;
    } catch (e) {
      if (typeof FS === 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },
});
