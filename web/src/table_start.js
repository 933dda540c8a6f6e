// The page's first script: starts making the table at once, before the
// terminal and the program load. window.primeFactorsTable holds the promise
// (table.js).
import {makeTable} from './table.js';

window.primeFactorsTable = {promise: makeTable(window.primeFactorsTest)};
