// The page's first script: starts making the table at once, before the
// terminal and the program load. window.primeFactorsTable holds the promise
// (table.js) and the share written so far, and calls onProgress when set.
import {makeTable} from './table.js';

const state = {progress: 0, onProgress: null};
state.promise = makeTable((fraction) => {
  state.progress = fraction;
  if (state.onProgress) state.onProgress(fraction);
});
window.primeFactorsTable = state;
