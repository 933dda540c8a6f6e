// The prime table of the page's runs: the one kept from an earlier visit
// (storage.js) when it is whole, or else make_prime_table run in a Web
// Worker, off the page's thread, which hands back numeriPrimi.txt's bytes,
// then keeps them for the next visit itself (table_worker.js).
import toolProgram from 'make_prime_table-program';
import workerScript from './table_worker.js?worker';
import readerScript from './table_reader.js?worker';
import {hasSimd, toolText} from './builds.js';
import {checksum, describe, loadTable, mayBeKept} from './storage.js';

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

// Makes the table. Resolves, never rejects, with {bytes, steps} (steps: the
// worker's times) or, when the table could not be made, {failure, details}:
// failure is 'error' (the worker failed, by an error or a rejection, at any
// step; details says how), 'blocked' (the browser refused to start the
// worker: its script never ran) or 'timeout' (no answer in time). test, when the
// test sets window.primeFactorsTest, may hold workerFault (a fault the worker
// injects, see table_worker.js), tableTimeoutMs, and holdTable: the table
// is then held back until the test calls test.releaseTable(), keepTimeoutMs,
// and workerInit, the source of a function the worker runs before its own
// script (the test's storage faults there). A fault or a timeout asked for, or
// tableStorage: 'off', leaves storage alone: the worker then always runs.
// The page never sets it.
//
// storage, an object, gets what storage did: source ('stored' or 'made'),
// read (loadTable's outcome) and readMs (how long it took), saved (the
// worker's saveTable outcome, once known, or 'refused: no answer' when the
// worker did not tell in time), build ('simd128' or 'plain').
export function makeTable(test, storage = {}) {
  const making = storedOrMade(test, storage);
  if (!(test && test.holdTable)) return making;
  const held = new Promise((release) => { test.releaseTable = release; });
  return making.then((result) => held.then(() => result));
}

async function storedOrMade(test, storage) {
  storage.build = hasSimd() ? 'simd128' : 'plain';
  const kept = !(test && (test.workerFault || test.tableTimeoutMs || test.tableStorage === 'off'));
  // The tool that makes the table, by its checksum: a table of another
  // release's tool is made anew.
  const maker = kept ? checksum(new TextEncoder().encode(toolProgram)) : null;
  if (kept) {
    const asked = performance.now();
    let read;
    try {
      read = await mayBeKept() ? await readKept(test, maker) : {bytes: null, outcome: 'none'};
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
  return startWorker(test, tool, maker, (outcome) => {
    storage.saved = outcome;
    if (outcome !== 'saved') console.warn('numeriPrimi.txt not kept for the next visit:', outcome);
  });
}

// The kept table, read and checked by loadTable in a small worker of its
// own (table_reader.js), off the page's thread, or on the page's thread
// where the browser refuses that worker. Resolves as loadTable does; a
// worker that has not answered in readTimeoutMs is given up, as storage
// refused.
function readKept(test, maker) {
  const parts = [`self.primeFactorsMaker = ${maker};\n`];
  if (test && typeof test.workerInit === 'string') parts.push(`(${test.workerInit})();\n`);
  parts.push(readerScript);
  let reader;
  try {
    reader = blobWorker(parts);
  } catch {
    return loadTable(maker);
  }
  return new Promise((resolve) => {
    const finish = (result) => {
      clearTimeout(timer);
      reader.end();
      resolve(result);
    };
    const timer = setTimeout(() => finish({bytes: null, outcome: 'refused: no answer'}),
                             readTimeoutMs);
    reader.worker.onmessage = ({data}) => finish({
      bytes: data.table ? new Uint8Array(data.table) : null, outcome: data.outcome});
    reader.worker.onerror = (event) => {
      event.preventDefault();
      finish(loadTable(maker));
    };
  });
}

// A worker made from parts, the text of its script, through a Blob of the
// page's own, and end(), which stops it and frees the Blob's address.
// Throws where the browser refuses the worker (the page's
// Content-Security-Policy, say), the address freed.
function blobWorker(parts) {
  const url = URL.createObjectURL(new Blob(parts, {type: 'text/javascript'}));
  let worker;
  try {
    worker = new Worker(url);
  } catch (error) {
    URL.revokeObjectURL(url);
    throw error;
  }
  return {
    worker,
    end() {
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
function startWorker(test, tool, maker, kept) {
  const fault = test && typeof test.workerFault === 'string' ? test.workerFault : null;
  const timeoutMs = test && test.tableTimeoutMs > 0 ? test.tableTimeoutMs : defaultTimeoutMs;
  const keepTimeoutMs = test && test.keepTimeoutMs > 0 ? test.keepTimeoutMs : defaultKeepTimeoutMs;
  const options = {maker, keepDelayMs, ...(fault ? {fault} : {})};
  const parts = [`self.primeFactorsWorkerOptions = ${JSON.stringify(options)};\n`];
  if (test && typeof test.workerInit === 'string') parts.push(`(${test.workerInit})();\n`);
  parts.push(tool, '\n', workerScript);
  let made;
  try {
    made = blobWorker(parts);
  } catch (error) {
    return Promise.resolve({failure: 'blocked', details: String(error)});
  }
  const {worker} = made;
  return new Promise((resolve) => {
    let timer = null;
    let keeping = false;
    const end = () => {
      clearTimeout(timer);
      made.end();
    };
    const finish = (result) => {
      end();
      resolve(result);
    };
    timer = setTimeout(() => finish({failure: 'timeout', details: `no table after ${timeoutMs} ms`}),
                       timeoutMs);
    worker.onmessage = ({data}) => {
      if (keeping) {
        // The table is the page's already: only the outcome of keeping it
        // can come now.
        end();
        kept(typeof data.saved === 'string' ? data.saved : `refused: ${data.details}`);
      } else if (data.table) {
        const result = {bytes: new Uint8Array(data.table), steps: data.steps};
        if (maker === null) {
          finish(result);
          return;
        }
        keeping = true;
        clearTimeout(timer);
        timer = setTimeout(() => {
          end();
          kept('refused: no answer');
        }, keepTimeoutMs);
        resolve(result);
      } else {
        finish({failure: 'error', details: data.details});
      }
    };
    // An error in the worker's script comes as an ErrorEvent; a script that
    // could not even be loaded, as a plain event: from a Blob of the page's
    // own, only a refusal (a Content-Security-Policy's worker-src) does that.
    worker.onerror = (event) => {
      event.preventDefault();
      if (keeping) {
        end();
        kept(`refused: ${event.message}`);
      } else if (event instanceof ErrorEvent) finish({failure: 'error', details: event.message});
      else finish({failure: 'blocked', details: "the worker's script was not loaded"});
    };
  });
}
