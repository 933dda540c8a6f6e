// One run of prime_factors: a fresh module (the page's prime_factors.js,
// linked from web/page_main.cpp) with the table in its in-memory files and
// its standard streams on the terminal. The run's record keeps what it wrote
// on standard output (as the chunks written), how much of it was written at
// each wait for input and when (waitTimes), whether it waits now, when it first asked for input
// (since the navigation to the page started), and the time from each line
// handed over to the program's next wait or its end. When the run ends,
// nothing of it is left running or referred to: no timer, no listener, no
// module.
import {programFactory} from './builds.js';
import {hooks} from './test_hooks.js';

// Touches each page of the module's memory while the program waits for the
// user, a slice per task, so that the work after Enter pays less for the
// first touch of fresh memory when the user takes a moment to type (a line
// typed at once finds little of it touched). Each byte is written back as it
// was read: nothing changes, wherever it lies. Slices run only while the
// program waits and until the memory is touched or the run ends; resume()
// starts them again at the next wait.
const pageSize = 4096;
const pagesPerSlice = 128;

function memoryToucher(module) {
  let next = 0;
  let timer = null;
  let active = false;
  const slice = () => {
    timer = null;
    if (!active) return;
    const heap = module.HEAPU8;
    const end = Math.min(heap.length, next + pagesPerSlice * pageSize);
    for (; next < end; next += pageSize) heap[next] = heap[next];
    if (next < heap.length) timer = setTimeout(slice, 0);
  };
  return {
    resume() {
      active = true;
      if (timer === null && next < module.HEAPU8.length) timer = setTimeout(slice, 0);
    },
    pause() { active = false; },
    stop() {
      active = false;
      if (timer !== null) clearTimeout(timer);
      timer = null;
      module = null;
    },
  };
}

// The program's WebAssembly, compiled once per page and instantiated afresh
// for each later run: a run is a fresh module, but compiling the same bytes
// again at every run would only cost time. The module's script
// (-sSINGLE_FILE) holds its WebAssembly as a data: address in its own text,
// which its glue fetches and compiles at every run; the page takes that
// address from the factory's text instead, fetches it once (a data: address,
// which a page opened from a file may fetch) and compiles it asynchronously,
// which V8 does on threads of its own. The first run is left to its glue
// (given the bytes, below), and the compilation starts when it ends, while
// the user reads the answer: started at the first run, it made the first
// prompt and the table, whose worker shares the processor, later. A factory
// whose text holds no such address is left to instantiate as its glue
// does. A compilation that failed is tried again after the next run.
const wasmAddress = 'data:application/octet-stream;base64,';
const compiled = new Map();  // factory -> promise of its WebAssembly.Module

// The data: address of the WebAssembly in a factory's text, or null. The
// glue names the prefix alone too (its check of an address): the address is
// the occurrence with something after the prefix.
function addressOf(factory) {
  const text = String(factory);
  let start = text.indexOf(wasmAddress);
  while (start >= 0 && text[start + wasmAddress.length] === '"') {
    start = text.indexOf(wasmAddress, start + 1);
  }
  const end = start < 0 ? -1 : text.indexOf('"', start);
  return end < 0 ? null : text.slice(start, end);
}

function compiledProgram(factory) {
  if (!compiled.has(factory)) {
    const address = addressOf(factory);
    if (!address) return null;
    const module = fetch(address)
      .then((response) => response.arrayBuffer())
      .then((bytes) => WebAssembly.compile(bytes));
    module.catch(() => compiled.delete(factory));
    compiled.set(factory, module);
  }
  return compiled.get(factory);
}

// The program's WebAssembly for the first run, decoded here from its data:
// address (atob, a few milliseconds of the page's thread) and given to the
// glue as wasmBinary, which it then compiles at once: left to itself, the
// glue fetches the address, and that fetch of 0.6 MB came back only after
// the page had set up its terminal, making the first prompt wait for it.
// Null (the glue left to itself) where the factory holds no such address or
// it cannot be decoded.
function decodedProgram(factory) {
  const address = addressOf(factory);
  if (!address) return null;
  try {
    const text = atob(address.slice(wasmAddress.length));
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  } catch {
    return null;
  }
}

// Runs the program once. table is a promise of numeriPrimi.txt's bytes, or
// of null when the page has none (the program then says so itself). The
// program starts at once, and the user can type while the table is made: a
// line is handed over only once the table is in the module's files.
// onModule(module), when given, sees the module once made (the test's
// WeakRef). Resolves with main's exit status; rejects when the module
// cannot be made or the program fails, with the error.
export async function runProgram({terminal, table, record, onModule}) {
  const fault = hooks.programFault;
  let handedOver = null;
  let pending = new Uint8Array(0);  // the line handed over, what is left of it
  let toucher = null;
  // prime_factors_program, or the build without SIMD128 where the browser
  // lacks it (builds.js).
  const factory = await programFactory();
  const program = compiled.get(factory) || null;
  const wasmBinary = program ? null : decodedProgram(factory);
  // A failure of the compilation or of the instantiation, which the glue
  // does not see when the page instantiates, rejects the run as the glue's
  // own would.
  let refuse = null;
  const refused = new Promise((resolve, reject) => { refuse = reject; });
  const instantiateWasm = program && ((imports, receiveInstance) => {
    program.then((compiledModule) => WebAssembly.instantiate(compiledModule, imports))
      .then((instance) => receiveInstance(instance))
      .catch(refuse);
    return {};
  });
  let module = await Promise.race([refused, factory({
    ...(instantiateWasm ? {instantiateWasm} : {}),
    ...(wasmBinary ? {wasmBinary} : {}),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    takeInput: (size) => {
      const part = pending.subarray(0, size);
      pending = pending.subarray(part.length);
      return part;
    },
    // Never rejects: Asyncify would leave the program suspended for ever.
    waitForInput: async () => {
      if (handedOver !== null) record.timings.push(performance.now() - handedOver);
      const now = performance.now();
      if (record.waits.length === 0) record.promptMs = now;
      record.waits.push(record.outputLength);
      record.waitTimes.push(now);
      record.waiting = true;
      // The touch starts once the terminal is made: its tasks would
      // otherwise come between the terminal's own steps and show the prompt
      // later.
      Promise.resolve(terminal.made).then(() => {
        if (record.waiting) toucher.resume();
      });
      const line = await terminal.nextLine();
      await tableIn;
      toucher.pause();
      record.waiting = false;
      handedOver = performance.now();
      pending = line;
    },
    writeOutput: (bytes) => {
      if (fault === 'after-input' && handedOver !== null) {
        throw new Error('injected fault after input (test_hooks.js)');
      }
      record.output.push(bytes);
      record.outputLength += bytes.length;
      terminal.write(bytes);
    },
  })]);
  if (onModule) onModule(module);
  toucher = memoryToucher(module);
  const tableIn = table.then((bytes) => {
    if (bytes && module) module.FS.writeFile('numeriPrimi.txt', bytes);
  });
  try {
    return await module.ccall('main', 'number', [], [], {async: true});
  } finally {
    if (handedOver !== null && !record.waiting) record.timings.push(performance.now() - handedOver);
    record.waiting = false;
    toucher.stop();
    module = null;
    compiledProgram(factory);
    pending = null;
  }
}
