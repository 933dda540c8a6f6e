// The prime table of the page's runs: the one kept from an earlier visit
// (storage.js) when it is whole, or else make_prime_table run in a Web
// Worker, off the page's thread, which hands back numeriPrimi.txt's bytes,
// then kept for the next visit.
import toolProgram from 'make_prime_table-program';
import workerScript from './table_worker.js?text';
import {hasSimd, toolText} from './builds.js';
import {checksum, loadTable, saveTable} from './storage.js';

// How long the table may take before the page gives up on it: many times
// what a slow machine needs (a few seconds).
const defaultTimeoutMs = 90000;

// Makes the table. Resolves, never rejects, with {bytes, steps} (steps: the
// worker's times) or, when the table could not be made, {failure, details}:
// failure is 'error' (the worker failed, by an error or a rejection, at any
// step; details says how), 'blocked' (the browser refused to start the
// worker: its script never ran) or 'timeout' (no answer in time). test, when the
// test sets window.primeFactorsTest, may hold workerFault (a fault the worker
// injects, see table_worker.js), tableTimeoutMs, and holdTable: the table
// is then held back until the test calls test.releaseTable(). A fault or a
// timeout asked for, or tableStorage: 'off', leaves storage alone: the
// worker then always runs. The page never sets it.
//
// storage, an object, gets what storage did: source ('stored' or 'made'),
// read (loadTable's outcome) and readMs (how long it took), saved (saveTable's, once known), build
// ('simd128' or 'plain').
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
    const {bytes, outcome} = await loadTable(maker);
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
  const result = await startWorker(test, tool);
  if (kept && result.bytes) {
    saveTable(result.bytes, maker).then((outcome) => {
      storage.saved = outcome;
      if (outcome !== 'saved') console.warn('numeriPrimi.txt not kept for the next visit:', outcome);
    });
  }
  return result;
}

function startWorker(test, tool) {
  const fault = test && typeof test.workerFault === 'string' ? test.workerFault : null;
  const timeoutMs = test && test.tableTimeoutMs > 0 ? test.tableTimeoutMs : defaultTimeoutMs;
  const parts = [tool, '\n', workerScript];
  if (fault) parts.unshift(`var primeFactorsWorkerFault = ${JSON.stringify(fault)};\n`);
  const url = URL.createObjectURL(new Blob(parts, {type: 'text/javascript'}));
  let worker;
  try {
    worker = new Worker(url);
  } catch (error) {
    // Refused by the page's Content-Security-Policy, say.
    URL.revokeObjectURL(url);
    return Promise.resolve({failure: 'blocked', details: String(error)});
  }
  return new Promise((resolve) => {
    let timer = null;
    const finish = (result) => {
      clearTimeout(timer);
      worker.onmessage = null;
      worker.onerror = null;
      worker.terminate();
      URL.revokeObjectURL(url);
      resolve(result);
    };
    timer = setTimeout(() => finish({failure: 'timeout', details: `no table after ${timeoutMs} ms`}),
                       timeoutMs);
    worker.onmessage = ({data}) => {
      if (data.table) finish({bytes: new Uint8Array(data.table), steps: data.steps});
      else finish({failure: 'error', details: data.details});
    };
    // An error in the worker's script comes as an ErrorEvent; a script that
    // could not even be loaded, as a plain event: from a Blob of the page's
    // own, only a refusal (a Content-Security-Policy's worker-src) does that.
    worker.onerror = (event) => {
      event.preventDefault();
      if (event instanceof ErrorEvent) finish({failure: 'error', details: event.message});
      else finish({failure: 'blocked', details: "the worker's script was not loaded"});
    };
  });
}
