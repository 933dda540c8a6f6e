// The prime table of the page's runs: make_prime_table runs once per visit in
// a Web Worker, off the page's thread, and hands back numeriPrimi.txt's bytes.
import toolProgram from 'make_prime_table-program';
import workerScript from './table_worker.js?text';

// Makes the table; onProgress(fraction) while it is written. Resolves with
// {bytes, steps} (steps: the worker's times) or, when the table could not be made, {failure, details}.
export function makeTable(onProgress) {
  const source = new Blob([toolProgram, '\n', workerScript], {type: 'text/javascript'});
  const url = URL.createObjectURL(source);
  const worker = new Worker(url);
  return new Promise((resolve) => {
    const finish = (result) => {
      worker.terminate();
      URL.revokeObjectURL(url);
      resolve(result);
    };
    worker.onmessage = ({data}) => {
      if (data.progress !== undefined) onProgress(data.progress);
      else if (data.table) finish({bytes: new Uint8Array(data.table, 0, data.length), steps: data.steps});
      else finish({failure: data.failure, details: data.details});
    };
    worker.onerror = (event) => {
      event.preventDefault();
      finish({failure: 'error', details: event.message});
    };
  });
}
