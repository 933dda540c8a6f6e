// The page: makes the table once, then runs the program on the terminal, and
// again whenever the user asks, in the same module with the same table
// (program.js). The
// state of the page is in <body data-state>, for the browser test: table,
// running, ended; and <body data-failure>, the kind of the last failure
// (failure.js), empty when there is none. window.primeFactorsPage holds the
// time the table took and the records of the last runs (program.js);
// window.primeFactorsTerminal is the terminal, whose screen the test reads.
//
// What a test may ask for (faults, the table's SHA-256) is read in
// test_hooks.js.
import {createOutputLog} from './output_log.js';
import {createResultsPanel} from './results_panel.js';
import {runProgram} from './program.js';
import {diagnose, programFailureText, tableFailureText} from './failure.js';
import {hooks} from './test_hooks.js';

const status = document.getElementById('status');
const again = document.getElementById('again');
const box = document.getElementById('terminal');
const bar = document.getElementById('terminal-bar');
const note = document.getElementById('terminal-note');
const log = createOutputLog(document.getElementById('output-log'));
const results = createResultsPanel(document.getElementById('results'));

// The terminal is set up once the first run has begun to make its module,
// so that the browser compiles the program meanwhile, in tasks of its own,
// none of them long: xterm.js's code is evaluated in the first (a dynamic
// import, which the bundle evaluates only when it is asked for, not with
// the rest of page.js), and createTerminal yields between its steps
// (terminal.js). Output written before the terminal is made waits for it,
// and so does the first read of a line. The program's standard streams go
// to the terminal and to the log (output_log.js), which is what a screen
// reader reads; standard output goes to the results panel too
// (results_panel.js).
let terminal = null;  // once made
let terminalMade = null;  // the promise of it, once asked for
let accepting = true;  // whether the terminal takes input, once made
let early = [];  // output written before it was made
// A message to the page's own channel, not a timer: Firefox holds timers
// back while the page loads, and every browser makes nested timers wait 4 ms.
const tasks = new MessageChannel();
const nextInTask = [];
tasks.port1.onmessage = () => nextInTask.shift()();
const nextTask = () => new Promise((resolve) => {
  nextInTask.push(resolve);
  tasks.port2.postMessage(null);
});
function makeTerminal() {
  if (!terminalMade) {
    terminalMade = nextTask()
      .then(() => import('./terminal.js'))
      .then(async ({createTerminal}) => {
        await nextTask();
        return createTerminal(document.getElementById('terminal'), nextTask);
      })
      .then((made) => {
        terminal = made;
        window.primeFactorsTerminal = made.term;
        for (const bytes of early) made.write(bytes);
        early = null;
        made.accept(accepting);
        return made;
      });
  }
  return terminalMade;
}
function accept(on) {
  accepting = on;
  if (terminal) terminal.accept(on);
}
const streams = {
  write(bytes) {
    log.write(bytes);
    results.write(bytes);
    if (terminal) {
      terminal.write(bytes);
    } else {
      early.push(bytes);
      makeTerminal();
    }
  },
  nextLine() {
    log.flush();
    return terminal ? terminal.nextLine() : makeTerminal().then((made) => made.nextLine());
  },
  // Resolves once the terminal is made.
  get made() {
    return makeTerminal();
  },
};

// The records of the last runs only; runCount counts them all.
const keptRuns = 4;
const record = {runs: [], runCount: 0, tableMs: null};
window.primeFactorsPage = record;

function setState(state, text, failure = '') {
  document.body.dataset.state = state;
  document.body.dataset.failure = failure;
  status.textContent = text;
}

// The table's worker was started by the page's first script (table_start.js).
setState('table', 'Preparazione della tabella dei numeri primi in corso: puoi già scrivere N.');
let tableFailure = null;  // its kind, when the table could not be made
const table = window.primeFactorsTable.promise.then((result) => {
  record.tableMs = performance.now();  // since the navigation to the page started
  record.tableSteps = result.steps;
  if (result.bytes) {
    if (hooks.tableHash) {
      crypto.subtle.digest('SHA-256', result.bytes).then((digest) => {
        record.tableSha256 = Array.from(new Uint8Array(digest),
          (b) => b.toString(16).padStart(2, '0')).join('');
      });
    }
    return result.bytes;
  }
  tableFailure = result.failure === 'error' ? diagnose({message: result.details})
    : result.failure;
  record.tableFailure = {kind: tableFailure, details: result.details};
  console.warn('make_prime_table:', tableFailure, result.details);
  return null;
});

// The button starts a run only when none is running, and never takes the
// focus: a click leaves it in the terminal, so a double click or a quick
// second click starts nothing and moves nothing, and Enter, typed in the
// terminal, never reaches the button. Reaching the button with Tab and
// pressing Enter or Space there is the deliberate way by keyboard.
let running = false;
// The button stays where it is while its word changes beside it, and a tap
// just beside it takes the focus from the terminal no more than the button
// does (the bar's mousedown is cancelled too), so that a phone's keyboard
// stays up.
again.addEventListener('mousedown', (event) => event.preventDefault());
bar.addEventListener('mousedown', (event) => event.preventDefault());
again.addEventListener('click', () => {
  if (!running) run();
});
function showButton(enabled) {
  again.hidden = false;
  again.setAttribute('aria-disabled', String(!enabled));
  again.style.opacity = enabled ? '' : '0.5';
}

// The end of a run is said beside the terminal, where the eye is, with the
// button that starts the next; what is typed after it gets the same word,
// with the way to go on (a text of its own, so that a screen reader reads
// it again).
const endWord = 'Programma terminato.';
const endAgain = 'Programma terminato: premi «Esegui di nuovo» per scrivere un altro N.';
box.addEventListener('ignoredinput', () => {
  if (document.body.dataset.state !== 'ended' || note.textContent === endAgain) return;
  note.textContent = endAgain;
  keepInView();
});

// What is typed and answered stays in view. A phone's keyboard covers the
// bottom of the screen: the visual viewport is then shorter than the page.
// The terminal is kept no taller than what shows above the keyboard, less
// its bar (the word and the button), and when the terminal or its bar is
// not all in view (the keyboard opened, the screen turned, the window
// resized, the run ended), the page scrolls so that the terminal's top is
// at the top of what shows: its input line and last answer are at its
// bottom, the button under it. When the page opens, it is only sized.
const view = window.visualViewport || null;
let viewAsked = false;
let scrollAsked = false;
function keepInView(scroll = true) {
  scrollAsked = scrollAsked || scroll;
  if (viewAsked) return;
  viewAsked = true;
  requestAnimationFrame(() => {
    viewAsked = false;
    if (!scrollAsked) {
      fitBox();
      return;
    }
    scrollAsked = false;
    const {height, top} = fitBox();
    const shown = box.getBoundingClientRect();
    if (shown.top < top || bar.getBoundingClientRect().bottom > top + height) {
      window.scrollBy(0, shown.top - top - 4);
    }
  });
}
// The terminal's height at most what shows less its bar; returns what shows.
function fitBox() {
  const height = view ? view.height : window.innerHeight;
  const top = view ? view.offsetTop : 0;
  const style = getComputedStyle(box);
  const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
  const room = Math.max(96, Math.floor(height - bar.offsetHeight - padding - 12));
  if (box.style.maxHeight !== `${room}px`) box.style.maxHeight = `${room}px`;
  return {height, top};
}
if (view) view.addEventListener('resize', () => keepInView());
window.addEventListener('resize', () => keepInView());
window.addEventListener('orientationchange', () => keepInView());
keepInView(false);

async function run() {
  running = true;
  const runRecord = {output: [], outputLength: 0, waits: [], waitTimes: [], timings: [], waiting: false,
                     promptMs: null, number: record.runCount};
  record.runCount++;
  record.runs.push(runRecord);
  if (record.runs.length > keptRuns) record.runs.shift();
  if (!again.hidden) showButton(false);
  note.textContent = '';
  log.clear();
  if (terminal) terminal.reset();
  else makeTerminal();
  accept(true);
  let stage = 'start';
  const program = runProgram({terminal: streams, table, record: runRecord, onStart: () => {
    stage = 'run';
  }}).then((exitStatus) => ({exitStatus}), (error) => ({error, stage}));
  const bytes = await table;
  if (bytes) {
    setState('running', 'Programma in esecuzione: scrivi nel terminale e premi Invio.');
  } else {
    setState('running', tableFailureText[tableFailure], tableFailure);
  }
  const outcome = await program;
  log.flush();
  accept(false);
  if (outcome.error) {
    const kind = outcome.stage === 'run' ? 'fault' : diagnose(outcome.error);
    runRecord.failure = kind;
    console.warn('prime_factors:', kind, outcome.error);
    setState('ended', programFailureText[kind], kind);
  } else if (tableFailure) {
    setState('ended', 'Il programma è terminato, senza tabella dei numeri primi. Ricarica la ' +
      'pagina per riprovare a prepararla.', tableFailure);
  } else {
    setState('ended', 'Il programma è terminato. Per eseguirlo di nuovo premi «Esegui di ' +
      'nuovo»: la tabella resta pronta.');
  }
  running = false;
  showButton(true);
  note.textContent = endWord;
  keepInView();
}

run();
