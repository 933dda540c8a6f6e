// The prime table of the page's runs: the one kept from an earlier visit
// (storage.js) when it is whole, or else make_prime_table run in a Web
// Worker, off the page's thread, which hands back numeriPrimi.txt's bytes,
// then keeps them for the next visit itself (table_worker.js).
import toolProgram from 'make_prime_table-program';
import workerScript from './table_worker.js?worker';
import readerScript from './table_reader.js?worker';
import {hasSimd, toolText} from './builds.js';
import {checksum, describe, loadTable, mayBeKept} from './storage.js';
import {hooks, offerRelease} from './test_hooks.js';

// How long the table may take before the page gives up on it: many times
// what a slow machine needs (a few seconds).
const defaultTimeoutMs = 90000;
// How long the worker may take to keep the table once it has posted it
// (keepDelayMs below included) before the page ends it: storage that never
// answers must not keep a worker, and its memory, for ever. Storing 17 MB
// takes well under a second on a quiet machine.
const defaultKeepTimeoutMs = 60000;
// How long the worker waits, once the table is posted, before it keeps it.
// Keeping at once made the page's own tasks longer while it started (under
// Lighthouse's mobile preset on 2 cores, a Total Blocking Time of about 460
// ms against about 170 ms with this wait): the worker's work takes a core.
const keepDelayMs = 3000;
// How long the worker that reads the kept table may take: each of its steps
// gives up after 5 s (storage.js), and reading 17 MB takes well under a
// second.
const readTimeoutMs = 30000;

// Settles once the page's scripts have all run (DOMContentLoaded), or at
// once where the page has loaded. No worker is made before then: Firefox
// (153 ESR) can leave a tab hung for good when a worker starts while the
// page's large deferred scripts are still being parsed off its thread: the
// page's thread is left waiting and never reaches DOMContentLoaded. With
// the table's worker made at once, about one load in five hung so; with it
// made here, or with that parsing turned off, none did. The storage check
// before it still starts at once.
const scriptsRun = new Promise((resolve) => {
  if (typeof document !== 'object' || document.readyState === 'complete') {
    resolve();
    return;
  }
  document.addEventListener('DOMContentLoaded', () => resolve(), {once: true});
  document.addEventListener('readystatechange', () => {
    if (document.readyState === 'complete') resolve();
  });
});

// Makes the table. Resolves, never rejects, with {bytes, steps} (steps: the
// worker's times) or, when the table could not be made, {failure, details}:
// failure is 'error' (the worker failed, by an error or a rejection, at any
// step; details says how), 'blocked' (the browser refused to start the
// worker: its script never ran) or 'timeout' (no answer in time). What a
// test may ask of it (a fault of the worker, other time limits, the table
// held back, storage left alone) is in test_hooks.js.
//
// storage, an object, gets what storage did: source ('stored' or 'made'),
// read (loadTable's outcome) and readMs (how long it took), saved (the
// worker's saveTable outcome, once known, or 'refused: no answer' when the
// worker did not tell in time), build ('simd128' or 'plain').
export function makeTable(storage = {}) {
  const making = storedOrMade(storage);
  if (!hooks.holdTable) return making;
  const held = new Promise((release) => offerRelease(release));
  return making.then((result) => held.then(() => result));
}

async function storedOrMade(storage) {
  storage.build = hasSimd() ? 'simd128' : 'plain';
  // The tool that makes the table, by its checksum: a table of another
  // release's tool is made anew.
  const maker = hooks.storageOff ? null : checksum(new TextEncoder().encode(toolProgram));
  if (maker !== null) {
    const asked = performance.now();
    let read;
    try {
      read = await mayBeKept() ? await scriptsRun.then(() => readKept(maker))
        : {bytes: null, outcome: 'none'};
    } catch (error) {
      read = {bytes: null, outcome: `refused: ${describe(error)}`};
    }
    const {bytes, outcome} = read;
    storage.readMs = performance.now() - asked;
    storage.read = outcome;
    if (bytes) {
      storage.source = 'stored';
      return {bytes, steps: {stored: true}};
    }
  }
  storage.source = 'made';
  let tool;
  try {
    tool = await toolText(toolProgram);
  } catch (error) {
    return {failure: 'error', details: String(error)};
  }
  await scriptsRun;
  return startWorker(tool, maker, (outcome) => {
    storage.saved = outcome;
    if (outcome !== 'saved') console.warn('numeriPrimi.txt not kept for the next visit:', outcome);
  });
}

// The kept table, read and checked by loadTable in a small worker of its
// own (table_reader.js), off the page's thread, or on the page's thread
// where the browser refuses that worker. Resolves as loadTable does; a
// worker that has not answered in readTimeoutMs is given up, as storage
// refused.
function readKept(maker) {
  return new Promise((resolve) => {
    let reader;
    const finish = (result) => {
      reader.end();
      resolve(result);
    };
    try {
      reader = blobWorker([`self.primeFactorsMaker = ${maker};\n`, readerScript], {
        kept: ({outcome, table}) => finish({bytes: table ? new Uint8Array(table) : null, outcome}),
      }, () => finish(loadTable(maker)));
    } catch {
      resolve(loadTable(maker));
      return;
    }
    reader.limit(readTimeoutMs, () => finish({bytes: null, outcome: 'refused: no answer'}));
  });
}

// A worker made from parts, the text of its script, through a Blob of the
// page's own, with the test's workerInit, when it asks for one, run first.
// Each message the worker posts carries its kind, and goes to on[kind]; a
// kind the page does not know is an error. An error in the worker goes to
// onError(event), its default prevented (not reported as the page's own).
// limit(ms, onLate) gives the worker ms to send its next message, calling
// onLate if none came, and replaces any earlier limit; end() stops the
// worker, its limit and its handlers, and frees the Blob's address. Throws
// where the browser refuses the worker (the page's Content-Security-Policy,
// say), the address freed.
function blobWorker(parts, on, onError) {
  const init = hooks.workerInit ? [`(${hooks.workerInit})();\n`] : [];
  const url = URL.createObjectURL(new Blob([...init, ...parts], {type: 'text/javascript'}));
  let worker;
  try {
    worker = new Worker(url);
  } catch (error) {
    URL.revokeObjectURL(url);
    throw error;
  }
  let timer = null;
  const clearLimit = () => {
    clearTimeout(timer);
    timer = null;
  };
  worker.onmessage = ({data}) => {
    clearLimit();
    const handler = data && Object.prototype.hasOwnProperty.call(on, data.kind) ? on[data.kind] : null;
    if (handler) handler(data);
    else onError(new ErrorEvent('error', {message: `a message of no known kind: ${data && data.kind}`}));
  };
  worker.onerror = (event) => {
    event.preventDefault();
    clearLimit();
    onError(event);
  };
  return {
    limit(ms, onLate) {
      clearLimit();
      timer = setTimeout(onLate, ms);
    },
    end() {
      clearLimit();
      worker.onmessage = null;
      worker.onerror = null;
      worker.terminate();
      URL.revokeObjectURL(url);
    },
  };
}

// Starts the worker that makes the table and, when maker is not null, then
// keeps it, telling kept the outcome. Resolves as makeTable does, as soon as
// the table comes: the worker is ended once it has kept the table (or
// failed to), or when it has not told after keepTimeoutMs.
function startWorker(tool, maker, kept) {
  const timeoutMs = hooks.tableTimeoutMs || defaultTimeoutMs;
  const keepTimeoutMs = hooks.keepTimeoutMs || defaultKeepTimeoutMs;
  const options = {maker, keepDelayMs, ...(hooks.workerFault ? {fault: hooks.workerFault} : {})};
  const parts = [`self.primeFactorsWorkerOptions = ${JSON.stringify(options)};\n`,
                 tool, '\n', workerScript];
  return new Promise((resolve) => {
    let made;
    let tableCame = false;  // then only the outcome of keeping it is awaited
    const finish = (result) => {
      made.end();
      resolve(result);
    };
    const keepingFailed = (outcome) => {
      made.end();
      kept(outcome);
    };
    try {
      made = blobWorker(parts, {
        table: ({table, steps}) => {
          tableCame = true;
          const result = {bytes: new Uint8Array(table), steps};
          if (maker === null) {
            finish(result);
            return;
          }
          made.limit(keepTimeoutMs, () => keepingFailed('refused: no answer'));
          resolve(result);
        },
        saved: ({outcome}) => keepingFailed(outcome),
        failure: ({details}) => {
          if (tableCame) keepingFailed(`refused: ${details}`);
          else finish({failure: 'error', details});
        },
      // An error in the worker's script comes as an ErrorEvent; a script that
      // could not even be loaded, as a plain event: from a Blob of the page's
      // own, only a refusal (a Content-Security-Policy's worker-src) does that.
      }, (event) => {
        if (tableCame) keepingFailed(`refused: ${event.message}`);
        else if (event instanceof ErrorEvent) finish({failure: 'error', details: event.message});
        else finish({failure: 'blocked', details: "the worker's script was not loaded"});
      });
    } catch (error) {
      resolve({failure: 'blocked', details: String(error)});
      return;
    }
    made.limit(timeoutMs, () => finish({failure: 'timeout', details: `no table after ${timeoutMs} ms`}));
  });
}
