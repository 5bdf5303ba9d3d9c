// Joined to the compiled module (emcc --js-library): the module's file
// system where Emscripten's own falls short of what gamemap asks of it.
// The status of an open file comes from the file itself, not its path: a
// temporary file (an archive's member inflated) is removed from its folder
// as soon as it is made. And the free space of every folder is the memory
// that the page gives a temporary file, a member of more than that is
// named and not read, as natively one past the disk's free space is.
mergeInto(LibraryManager.library, {
  __syscall_fstat64__deps: ['$SYSCALLS', '$FS'],
  __syscall_fstat64: function (fd, buf) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      var node = stream.node;
      return SYSCALLS.doStat(function () {
        return node.node_ops.getattr(node);
      }, stream.path, buf);
    } catch (e) {
      if (typeof FS === 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
  // Written as Emscripten's own writes it, the free blocks less.
  __syscall_statfs64: function (path, size, buf) {
    // The most memory the page gives a temporary file: the bound of the
    // module's own memory (MAXIMUM_MEMORY), in blocks of 4 KiB.
    var blocks = 65536;
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bsize, '4096', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_frsize, '4096', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_blocks, 'blocks', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bfree, 'blocks', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bavail, 'blocks', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_files, '1000000', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_ffree, '1000000', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_fsid, '42', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_flags, '2', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_namelen, '255', 'i32') }}};
    return 0;
  },
});
