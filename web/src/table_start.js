// The page's first script: starts making the table at once, before the
// terminal and the program load. window.primeFactorsTable holds the promise
// and which build makes it (table.js).
import {makeTable} from './table.js';

const storage = {};
window.primeFactorsTable = {promise: makeTable(window.primeFactorsTest, storage), storage};
