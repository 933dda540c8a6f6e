// The page's first script after the browser's check (check.js): starts
// making the table at once (the kept table looked for at once, its worker
// made as soon as the page's scripts have run: table.js).
// window.primeFactorsTable holds the promise and what storage did
// (table.js). A browser that check.js found lacking runs nothing.
import {makeTable} from './table.js';

if (!window.primeFactorsUnsupported) {
  const storage = {};
  window.primeFactorsTable = {promise: makeTable(storage), storage};
}
