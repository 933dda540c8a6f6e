// The program's standard streams in a page, an Emscripten JS library linked
// into the page's prime_factors. Standard input waits, with Asyncify, for the
// next line the user types: the page hands it over through Module.readLine(),
// a promise of the line's bytes, its "\n" included. Standard output and error
// go to Module.writeOutput(fd, bytes) as they are written, so that a prompt
// without a line end shows at once. Every other file keeps Emscripten's own
// file system calls.
mergeInto(LibraryManager.library, {
  // Bytes of the last line handed over that the program has not read yet
  // (null before the first line).
  $standard_input: {pending: null},

  $copy_pending_input__deps: ['$standard_input'],
  // Copies what is pending into the iovec list and returns the count.
  $copy_pending_input: function(iov, iovcnt) {
    var done = 0;
    for (var i = 0; i < iovcnt && standard_input.pending && standard_input.pending.length > 0; i++) {
      var ptr = HEAPU32[(iov + i * 8) >> 2];
      var len = HEAPU32[(iov + i * 8 + 4) >> 2];
      var part = standard_input.pending.subarray(0, len);
      HEAPU8.set(part, ptr);
      standard_input.pending = standard_input.pending.subarray(part.length);
      done += part.length;
    }
    return done;
  },

  $file_transfer__deps: ['$SYSCALLS'],
  // What Emscripten's own fd_read and fd_write do, for a file of the
  // in-memory file system: transfer (doReadv or doWritev) on its stream.
  $file_transfer: function(fd, iov, iovcnt, pnum, transfer) {
    try {
      HEAP32[pnum >> 2] = transfer(SYSCALLS.getStreamFromFD(fd), iov, iovcnt);
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },

  fd_read__deps: ['$Asyncify', '$SYSCALLS', '$standard_input', '$copy_pending_input',
                  '$file_transfer'],
  fd_read__sig: 'iiiii',
  fd_read: function(fd, iov, iovcnt, pnum) {
    if (fd !== 0) return file_transfer(fd, iov, iovcnt, pnum, SYSCALLS.doReadv);
    // With nothing pending, the program is suspended until the next line
    // comes; when it is resumed, this call is made again as the stack is
    // rebuilt, and handleSleep then ends the rewind, whatever is pending.
    if (!standard_input.pending || standard_input.pending.length === 0 ||
        Asyncify.state !== Asyncify.State.Normal) {
      var result = Asyncify.handleSleep(function(wakeUp) {
        Module['readLine']().then(function(line) {
          standard_input.pending = line;
          wakeUp(0);
        });
      });
      if (Asyncify.state !== Asyncify.State.Normal) return result;  // suspending
    }
    HEAP32[pnum >> 2] = copy_pending_input(iov, iovcnt);
    return 0;
  },

  fd_write__deps: ['$SYSCALLS', '$file_transfer'],
  fd_write__sig: 'iiiii',
  fd_write: function(fd, iov, iovcnt, pnum) {
    if (fd !== 1 && fd !== 2) return file_transfer(fd, iov, iovcnt, pnum, SYSCALLS.doWritev);
    var done = 0;
    for (var i = 0; i < iovcnt; i++) {
      var ptr = HEAPU32[(iov + i * 8) >> 2];
      var len = HEAPU32[(iov + i * 8 + 4) >> 2];
      Module['writeOutput'](fd, HEAPU8.slice(ptr, ptr + len));
      done += len;
    }
    HEAP32[pnum >> 2] = done;
    return 0;
  },
});
