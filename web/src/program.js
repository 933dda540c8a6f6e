// One run of prime_factors: a fresh module (the page's prime_factors.js)
// with the table in its in-memory files and its standard streams on the
// terminal. The run's record keeps what it wrote on standard output, how much
// of it was written at each wait for input, whether it waits now, when it
// first waited (since the page was opened), and the time from each line
// handed over to the program's next wait or its end.

// Touches each page of the module's memory while the program waits for the
// user, a slice at a time, so that the work after Enter does not pay for the
// first touch of fresh memory. It starts at the first prompt, while the
// table's worker may still be running on a thread of its own, so that a user
// who types at once finds the memory touched too. Each byte is written back
// as it was read: nothing changes, wherever it lies.
const pageSize = 4096;
const pagesPerSlice = 512;

function touchMemory(module, isWaiting) {
  let next = 0;
  const slice = () => {
    const heap = module.HEAPU8;
    if (next >= heap.length) return;
    if (isWaiting()) {
      const end = Math.min(heap.length, next + pagesPerSlice * pageSize);
      for (; next < end; next += pageSize) heap[next] = heap[next];
    }
    setTimeout(slice, 0);
  };
  setTimeout(slice, 0);
}

// Runs the program once. table is a promise of numeriPrimi.txt's bytes, or
// of null when the page has none (the program then says so itself). The
// program starts at once, and the user can type while the table is made: a
// line is handed over only once the table is in the module's files.
// Resolves with main's exit status.
export async function runProgram({terminal, table, record}) {
  let handedOver = null;
  let tableIn = null;
  const module = await prime_factors_program({
    readLine: async () => {
      if (handedOver !== null) record.timings.push(performance.now() - handedOver);
      if (record.waits.length === 0) record.promptMs = performance.now();
      record.waits.push(record.output.length);
      record.waiting = true;
      const line = await terminal.nextLine();
      await tableIn;
      record.waiting = false;
      handedOver = performance.now();
      return line;
    },
    writeOutput: (fd, bytes) => {
      if (fd === 1) for (const b of bytes) record.output.push(b);
      terminal.write(bytes);
    },
  });
  tableIn = table.then((bytes) => {
    if (bytes) module.FS.writeFile('numeriPrimi.txt', bytes, {canOwn: true});
  });
  touchMemory(module, () => record.waiting);
  const status = await module.ccall('main', 'number', [], [], {async: true});
  if (handedOver !== null) record.timings.push(performance.now() - handedOver);
  return status;
}
