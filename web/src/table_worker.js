// The table worker's own script (bundled on its own, web/bundle.mjs), after
// make_prime_table's module in the same Blob: runs the tool once with
// --output numeriPrimi.txt into the module's in-memory files (Emscripten's
// MEMFS, as it is) and posts the bytes back, {kind: 'table', table, steps},
// read with FS.readFile and the buffer transferred. It starts as soon as the worker has read its script,
// without waiting for a message: a message from the page reaches a worker
// that is still starting only when the page's thread is free again, and
// that thread is busy loading the rest of the page. Every failure, an error
// or a rejection at any step, is posted as {kind: 'failure', details}: the page
// never waits for a worker that gave up.
//
// Then, when the page asks for it, the worker keeps the table for the next
// visit (storage.js) and posts {kind: 'saved', outcome}: the 17 MB checksum and
// IndexedDB's copy of the bytes are the worker's work, not the page's. The
// table is posted first, so the page gets it as soon as it is made; the
// bytes kept are read again from the module's file, keepDelayMs later, once
// the page has started: on a machine of two cores the keeping, beside the
// page's thread, slowed the page's start.
//
// table.js puts before the module self.primeFactorsWorkerOptions: maker (the
// checksum of the tool's module, to keep the table under; null: keep
// nothing), keepDelayMs and, only when a test asks, fault: 'throw-at-start',
// 'module-rejects', 'throw-after-start', 'unhandled-rejection',
// 'tool-fails' or 'silent'.
import {saveTable} from './storage.js';

const options = self.primeFactorsWorkerOptions || {};
const fault = typeof options.fault === 'string' ? options.fault : null;
let posted = false;
const post = (message, transfer) => {
  if (posted) return;
  posted = true;
  self.postMessage(message, transfer || []);
};
const fail = (error) => post({kind: 'failure', details: String(error && error.stack || error)});

function make() {
  const tablePath = 'numeriPrimi.txt';
  const started = performance.now();
  const messages = [];
  const making = fault === 'module-rejects'
    ? Promise.reject(new Error('injected fault: the module rejects'))
    : make_prime_table_program({
      print: (text) => messages.push(text),
      printErr: (text) => messages.push(text),
    });
  making.then((tool) => {
    if (fault === 'throw-after-start') throw new Error('injected fault: throw after start');
    if (fault === 'unhandled-rejection') {
      Promise.reject(new Error('injected fault: a rejection nobody handles'));
      return;
    }
    const ready = performance.now();
    const status = fault === 'tool-fails' ? 1 : tool.callMain(['--output', tablePath]);
    if (status !== 0) {
      post({kind: 'failure', details: `make_prime_table: status ${status}\n${messages.join('\n')}`});
      return;
    }
    const ran = performance.now();
    const bytes = tool.FS.readFile(tablePath);
    // How long the module took to start, the tool to run, and the file to
    // be read back.
    const steps = {moduleMs: ready - started, toolMs: ran - ready, readMs: performance.now() - ran};
    post({kind: 'table', table: bytes.buffer, steps}, [bytes.buffer]);
    if (typeof options.maker === 'number') {
      setTimeout(() => keep(tool, tablePath), options.keepDelayMs || 0);
    }
  }).catch(fail);
}

async function keep(tool, tablePath) {
  let outcome;
  try {
    outcome = await saveTable(tool.FS.readFile(tablePath), options.maker);
  } catch (error) {
    // The copy refused, memory short.
    outcome = `refused: ${error}`;
  }
  self.postMessage({kind: 'saved', outcome});
}

self.addEventListener('unhandledrejection', (event) => {
  event.preventDefault();
  fail(event.reason);
});
if (fault === 'throw-at-start') throw new Error('injected fault: throw at start');
if (fault !== 'silent') make();
