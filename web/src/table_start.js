// The page's first script after the browser's check (check.js): starts
// making the table at once, before the terminal and the program load.
// window.primeFactorsTable holds the promise and what storage did
// (table.js). A browser that check.js found lacking runs nothing.
import {makeTable} from './table.js';

if (!window.primeFactorsUnsupported) {
  const storage = {};
  window.primeFactorsTable = {promise: makeTable(storage), storage};
}
