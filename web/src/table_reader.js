// The script of the worker that reads the kept table (bundled on its own,
// web/bundle.mjs): loadTable there, so that the copy of 17 MB out of
// IndexedDB and their checksum are not the page's work, then the outcome
// posted as {kind: 'kept', outcome, table}, with the bytes' buffer
// transferred when they are whole.
// table.js puts self.primeFactorsMaker before it.
import {loadTable} from './storage.js';

loadTable(self.primeFactorsMaker).then(({bytes, outcome}) => {
  if (!bytes) {
    self.postMessage({kind: 'kept', outcome});
    return;
  }
  const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
  const own = whole ? bytes : bytes.slice();
  self.postMessage({kind: 'kept', outcome, table: own.buffer}, [own.buffer]);
}).catch((error) => self.postMessage({kind: 'kept', outcome: `refused: ${error}`}));
