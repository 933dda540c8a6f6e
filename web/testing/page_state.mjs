// The page's state and its records of runs, as the page's browser tests
// (tests/web/) and its benchmarks (bench/) read them and wait for them, on
// any page of engines.mjs. The page keeps them in <body data-state> (table,
// running, ended, unsupported) and data-failure, its status line, and
// window.primeFactorsPage (web/src/main.js): runCount, the runs started;
// tableMs and tableFailure; runs, the records of the last few runs, each
// with its number (counted from 0) and, as web/src/program.js keeps them,
// its standard output (the chunks written), waits (the output's length at
// each read of a line), waitTimes, whether it waits now, its timings (each
// line handed over to the next read or the end), promptMs, its module and
// that module's memory at its end.
//
// A run is named by its number, or 'last' for the newest.
//
//   readPage(page, r = 'last')  {state, failure, status, runCount, tableMs,
//                               tableFailure (its kind), run}: run is run r's
//                               record (null if the page keeps none), its
//                               output as a Buffer, its waits as a list
//   readRun(page, r = 'last')   run r's record alone
//   waitForPage(page, at)       until the page is at (pageAt below); a wait
//                               that times out says what it waited for
//   waitForRead(page, r, reads = 1)  until run r waits for a line, its read
//                               reads or a later one
//   waitForEnd(page)            until the run has ended
//   waitForTable(page)          until the table is ready, or failed
import {named} from './engines.mjs';

// In the page (passed whole, it uses nothing else of this module): whether
// the page is at, where a test waits for it to be; each field given must
// hold:
//   state     <body data-state> is this; notState: is not this
//   runs      the page has started so many runs, at least
//   run       run number run, or 'last', is kept, and:
//     reads     it has read (or is reading) so many lines, at least
//     waiting   it waits for a line now
//     timings   it has timed so many lines, at least
//   terminal  the terminal is made
//   orEnded   or else, the run has ended (data-state ended), whatever the rest
export function pageAt(at) {
  const state = document.body ? document.body.dataset.state : undefined;
  if (at.orEnded && state === 'ended') return true;
  if (at.state !== undefined && state !== at.state) return false;
  if (at.notState !== undefined && state === at.notState) return false;
  if (at.terminal && !window.primeFactorsTerminal) return false;
  const page = window.primeFactorsPage;
  if (at.runs !== undefined && !(page && page.runCount >= at.runs)) return false;
  if (at.run === undefined) return true;
  if (!page) return false;
  const x = at.run === 'last' ? page.runs[page.runs.length - 1]
    : page.runs.find((y) => y.number === at.run);
  return x !== undefined && x.waits.length >= (at.reads || 0) && (!at.waiting || x.waiting) &&
    x.timings.length >= (at.timings || 0);
}

// In the page (passed whole): its state and run r's record, as JSON carries
// them (the output's chunks as one list of bytes).
export function pageState(r) {
  const page = window.primeFactorsPage || {runs: [], runCount: 0};
  const x = r === 'last' ? page.runs[page.runs.length - 1] : page.runs.find((y) => y.number === r);
  const status = document.getElementById('status');
  return {
    state: document.body.dataset.state,
    failure: document.body.dataset.failure,
    status: status ? status.textContent : null,
    runCount: page.runCount,
    tableMs: page.tableMs ?? null,
    tableFailure: page.tableFailure ? page.tableFailure.kind : null,
    run: x === undefined ? null : {
      number: x.number, output: x.output.flatMap((chunk) => Array.from(chunk)), waits: x.waits,
      waitTimes: x.waitTimes, waiting: x.waiting, timings: x.timings, promptMs: x.promptMs,
      module: x.module ?? null, memoryBytes: x.memoryBytes ?? null,
    },
  };
}

export async function readPage(page, r = 'last') {
  const state = await page.evaluate(pageState, r);
  if (state.run) state.run.output = Buffer.from(state.run.output);
  return state;
}

export const readRun = async (page, r = 'last') => (await readPage(page, r)).run;

// What a wait is for, in words.
function described(at) {
  const words = [];
  if (at.state !== undefined) words.push(`the page's state "${at.state}"`);
  if (at.notState !== undefined) words.push(`the page's state past "${at.notState}"`);
  if (at.runs !== undefined) words.push(`${at.runs} runs started`);
  if (at.run !== undefined) {
    words.push([at.run === 'last' ? 'the last run' : `run ${at.run}`,
                ...(at.reads ? [`at its read ${at.reads}`] : []),
                ...(at.waiting ? ['waiting for a line'] : []),
                ...(at.timings ? [`${at.timings} line(s) timed`] : [])].join(', '));
  }
  if (at.terminal) words.push('the terminal made');
  return words.join(' and ') + (at.orEnded ? ", or the run's end" : '');
}

export const waitForPage = (page, at) => named(`waiting for ${described(at)}`,
                                               page.waitFor(pageAt, at));
export const waitForRead = (page, r, reads = 1) => waitForPage(
  page, {run: r, reads, waiting: true});
export const waitForEnd = (page) => waitForPage(page, {state: 'ended'});
export const waitForTable = (page) => waitForPage(page, {notState: 'table'});
