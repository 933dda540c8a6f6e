// The page: makes the table once, then runs the program on the terminal, and
// again in a fresh module whenever the user asks, with the same table. The
// state of the page is in <body data-state>, for the browser test:
// table, running, ended. window.primeFactorsPage holds the time the table
// took and each run's record (program.js); window.primeFactorsTerminal is
// the terminal, whose screen the test reads.
import {createTerminal} from './terminal.js';
import {runProgram} from './program.js';

const status = document.getElementById('status');
const again = document.getElementById('again');
const terminal = createTerminal(document.getElementById('terminal'));

const record = {runs: [], tableMs: null};
window.primeFactorsPage = record;
window.primeFactorsTerminal = terminal.term;

function setState(state, text) {
  document.body.dataset.state = state;
  status.textContent = text;
}

// The table's worker was started by the page's first script (table_start.js).
const making = window.primeFactorsTable;
const showProgress = (fraction) => {
  setState('table', `Preparazione della tabella dei numeri primi: ${Math.floor(fraction * 100)}%`);
};
showProgress(making.progress);
making.onProgress = showProgress;
const table = making.promise.then((result) => {
  record.tableMs = performance.now();  // since the page was opened
  record.tableSteps = result.steps;
  if (result.bytes) return result.bytes;
  record.tableFailure = result;
  console.warn('make_prime_table:', result.failure, result.details);
  return null;
});

async function run() {
  const runRecord = {output: [], waits: [], timings: [], waiting: false, promptMs: null};
  record.runs.push(runRecord);
  again.hidden = true;
  terminal.reset();
  terminal.accept(true);
  const program = runProgram({terminal, table, record: runRecord}).catch((error) => {
    // The module could not be made: its memory refused, say.
    console.warn('prime_factors:', error);
    return null;
  });
  const bytes = await table;
  if (bytes) {
    setState('running', 'Programma in esecuzione: scrivi nel terminale e premi Invio.');
  } else {
    setState('running', 'La pagina non è riuscita a preparare la tabella dei numeri primi ' +
      '(memoria insufficiente nel browser?). Il programma parte senza tabella.');
  }
  const status = await program;
  terminal.accept(false);
  if (status === null) {
    setState('ended', 'Il browser non è riuscito ad avviare il programma (memoria insufficiente?). ' +
      'Chiudi altre schede e prova di nuovo.');
  } else {
    setState('ended', 'Il programma è terminato. Puoi eseguirlo di nuovo: la tabella resta pronta.');
  }
  again.hidden = false;
  again.focus();
}

again.addEventListener('click', run);
run();
