// The runs of prime_factors, all in one module for the whole visit (the
// page's prime_factors.js, linked from web/page_main.cpp): its WebAssembly
// compiled once, the module made once, with the table written into its
// in-memory files once, and each run a call of its export page_run, which
// runs the dialogue on the terminal and gives back, as it returns, all the
// run took. A new module is made only when a run failed, or its module could
// not be made, or a run made its memory grow (only memory running out does:
// the longest factorisation fits in the memory the module starts with), so
// that the memory goes back to the browser.
//
// A run's record keeps what it wrote on standard output (as the chunks
// written), how much of it was written at each wait for input and when
// (waitTimes), whether it waits now, when it first asked for input (since
// the navigation to the page started), the time from each line handed over
// to the program's next wait or its end, the module it ran in (module: the
// visit's modules counted from 0 as they are made, or tried) and the bytes of that module's memory at its end
// (memoryBytes).
import {programBuild} from './builds.js';
import {hooks} from './test_hooks.js';

// Touches each page of the module's memory while the program waits for the
// user, a slice per task, so that the work after Enter pays less for the
// first touch of fresh memory when the user takes a moment to type (a line
// typed at once finds little of it touched). Each byte is written back as it
// was read: nothing changes, wherever it lies. Slices run only while the
// program waits and until the memory is touched or the module is dropped;
// resume() starts them again at the next wait, of this run or a later one.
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

// The bytes of base64 text: by the browser's own decoder where it has one
// (Uint8Array.fromBase64: under a millisecond for the program), else
// through atob, a character at a time (a few milliseconds of the page's
// thread).
function fromBase64(base64) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(base64);
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// An instance of the program's WebAssembly with imports. The first is
// instantiated from the bytes, decoded from its base64, in one call, which
// compiles them on the engine's own threads; the compiled module is kept,
// and a later instance (after a failed run) is made from it, not compiled
// again. In one call the first instance comes sooner than compiled first
// and instantiated after: in WebKit the first prompt comes some 5 to 10 ms
// sooner. A first call that failed is tried again in full at the next run.
let compiled = null;
function instantiateProgram(build, imports) {
  if (compiled) return compiled.then((module) => WebAssembly.instantiate(module, imports));
  const made = Promise.resolve().then(() => WebAssembly.instantiate(fromBase64(build.wasm), imports));
  compiled = made.then((result) => result.module);
  compiled.catch(() => { compiled = null; });
  return made.then((result) => result.instance);
}

// The visit's module, a promise of {module, toucher, tableIn, memoryBytes,
// number}, or null until it is made; and the handlers of the run under way,
// which the module's imports call.
let visit = null;
let modulesMade = 0;
let handlers = null;

// Makes the module, instantiated from the compiled WebAssembly with
// Emscripten's instantiateWasm. A failure of the compilation or of the
// instantiation, which the glue does not see, rejects as the glue's own
// would.
async function makeModule(table) {
  const number = modulesMade++;
  const build = await programBuild();
  let refuse = null;
  const refused = new Promise((resolve, reject) => { refuse = reject; });
  const module = await Promise.race([refused, build.factory({
    instantiateWasm: (imports, receiveInstance) => {
      instantiateProgram(build, imports)
        .then((instance) => receiveInstance(instance))
        .catch(refuse);
      return {};
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    takeInput: (size) => handlers.takeInput(size),
    waitForInput: () => handlers.waitForInput(),
    writeOutput: (bytes) => handlers.writeOutput(bytes),
  })]);
  // A line is handed over only once the table is in the module's files.
  const tableIn = table.then((bytes) => {
    if (bytes) module.FS.writeFile('numeriPrimi.txt', bytes);
  });
  return {module, toucher: memoryToucher(module), tableIn, memoryBytes: module.HEAPU8.length,
          number};
}

// Drops the visit's module: the next run makes another.
function dropModule(made) {
  made.toucher.stop();
  visit = null;
}

// Runs the program once. table is a promise of numeriPrimi.txt's bytes, or
// of null when the page has none (the program then says so itself). The
// program starts at once, and the user can type while the table is made: a
// line is handed over only once the table is in the module's files.
// onStart(), when given, is called once the module is there and the run
// begins. Resolves with the run's exit status; rejects when the module
// cannot be made or the program fails, with the error.
export async function runProgram({terminal, table, record, onStart}) {
  // The test's fault, in the visit's first run only: the next shows that
  // the page recovers.
  const fault = record.number === 0 ? hooks.programFault : null;
  if (!visit) {
    visit = makeModule(table);
    visit.catch(() => { visit = null; });
  }
  const made = await visit;
  if (onStart) onStart();
  record.module = made.number;
  let handedOver = null;
  let pending = new Uint8Array(0);  // the line handed over, what is left of it
  handlers = {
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
        if (record.waiting) made.toucher.resume();
      });
      const line = await terminal.nextLine();
      await made.tableIn;
      made.toucher.pause();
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
  };
  let failed = true;
  try {
    const status = await made.module.ccall('page_run', 'number', [], [], {async: true});
    failed = false;
    return status;
  } finally {
    if (handedOver !== null && !record.waiting) record.timings.push(performance.now() - handedOver);
    record.waiting = false;
    made.toucher.pause();
    handlers = null;
    record.memoryBytes = made.module.HEAPU8.length;
    if (failed || record.memoryBytes > made.memoryBytes) dropModule(made);
  }
}
