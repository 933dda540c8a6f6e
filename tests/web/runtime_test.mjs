// The page's runtime under faults and fast hands, in headless Chromium (the
// harness of browser.mjs; the cases of the dialogue itself are page_test's):
//
// - failures: each way the page can fail, injected (a fault in the table's
//   worker at each step, by an error or a rejection; a worker that never
//   answers; a Content-Security-Policy that refuses the worker or
//   WebAssembly; memory refused; a fault after input) must show
//   its own status line, its words written here, and leave the page usable,
//   the program running without a table where it can, and saying at its
//   end that it ran without one; after a fault or memory refused once, the
//   next run from the button works, in a module made anew;
// - a browser without what the page needs (WebAssembly, workers) or that
//   cannot read its bundled scripts: the status line says so, naming the
//   versions that work;
// - typing before the table is ready: the line waits for the table, then
//   gets the same answer as the reference program;
// - pasted text at full speed, "N⏎x⏎" and more: the run answers as the
//   reference program does, the rest of the paste starts nothing (nor
//   reaches the next run), and every run is in the visit's one module;
// - clicks and Enters: a double or triple click on "Esegui di nuovo" starts
//   one run and leaves the focus in the terminal; Enter bursts and input
//   typed after a run ended start nothing;
// - the button: hidden during the first run, announced disabled
//   (aria-disabled) during each later one, enabled once a run has ended;
// - the table's bytes (their SHA-256, from the page) equal the build's
//   numeriPrimi.txt, which the native tool wrote;
// - 30 worst-case runs pasted through the button, all in the visit's one
//   module: the last answers as the first, the module's memory stays the
//   size it was made with, and the browser's memory within 64 MB of where
//   the first run left it.
// No request may leave the page's origin, and no console error may appear
// but those a row expects.
//
//   node runtime_test.mjs --npm <folder> --zip <web .zip> --chromium <program>
//        --table <numeriPrimi.txt> --out <folder>
//        -- <reference program and any runner before it>
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {checker, openEngine, openSite, parseArguments} from './browser.mjs';
import {waitMs} from '../../web/testing/browsers.mjs';
import {named} from '../../web/testing/engines.mjs';
import {readPage, waitForEnd, waitForPage, waitForTable}
  from '../../web/testing/page_state.mjs';
import {referenceProgram} from '../../web/testing/reference.mjs';

const {args, rest: reference} = parseArguments();
const site = await openSite(args, 'runtime_test');
const {attempt, check, finish} = checker('runtime');
const withoutTable = fs.mkdtempSync(path.join(site.scratch, 'without-table-'));

// What the reference program writes on standard output for input, with the
// build's table or without any.
const referenceOutput = referenceProgram(reference, site.scratch);

const engine = await openEngine(site, 'chromium');

// The page's state, its status line, how many runs it started, and the last
// run's record: its output as bytes, its waits (how many), whether it waits
// now, the module it ran in and that module's memory at its end; and whether
// the focus is in the terminal.
async function pageState(page) {
  const {run, ...state} = await readPage(page);
  const last = run || {output: Buffer.alloc(0), waits: [], waiting: false, module: null,
                       memoryBytes: null};
  return {...state, ...last, waits: last.waits.length, focusInTerminal: await page.evaluate(
    () => document.getElementById('terminal').contains(document.activeElement))};
}
// The page's runCount-th run waiting for its read waits, or a later one.
const waitForPrompt = (page, runCount, waits = 1) => waitForPage(
  page, {runs: runCount, run: 'last', reads: waits, waiting: true});
const outputText = (bytes) => JSON.stringify(Buffer.from(bytes).toString());

// Checks what every page must: no console error but those expected, no
// request elsewhere.
async function checkQuiet(label, page, expected = null) {
  const {errors, elsewhere} = await page.problems();
  const unexpected = errors.filter((e) => !(expected && expected.test(e)));
  check(unexpected.length === 0, `${label}: no console error`, unexpected.join('\n'));
  check(elsewhere.length === 0, `${label}: no request leaves the page's origin`,
        elsewhere.join('\n'));
}

// --- Failures ----------------------------------------------------------------
// table: the kind the table's failure must be given; program: the kind of
// the program's; status: what the status line must then say. Without
// program, the program must run without the table, and the status line
// say so once it has ended (endedWithout). recovers: the next run, from the
// button, must work, in a new module.
// The page's memory refused once: the program's first instantiation (from
// its bytes or from a compiled module: the page's thread instantiates
// nothing else) rejected as V8 rejects one whose memory it cannot allocate.
function refuseMemoryOnce() {
  const instantiate = WebAssembly.instantiate;
  let refused = false;
  WebAssembly.instantiate = function (...args) {
    if (refused) return instantiate.apply(this, args);
    refused = true;
    return Promise.reject(new RangeError(
      'WebAssembly.instantiate(): Out of memory: Cannot allocate Wasm memory for new instance'));
  };
}
// The console's words, or the violation as the page's record of errors has it.
const cspErrors = /Content Security Policy|^Content-Security-Policy: |unsafe-eval|WebAssembly/;
const runsWithout = ' Il programma parte comunque, senza tabella: non potrà scomporre i numeri.';
const tableError = 'La preparazione della tabella dei numeri primi si è interrotta per un ' +
  'errore inatteso (i dettagli sono nella console del browser). Ricarica la pagina per ' +
  'riprovare.' + runsWithout;
const endedWithout = 'Il programma è terminato, senza tabella dei numeri primi. Ricarica la ' +
  'pagina per riprovare a prepararla.';
const memoryRefused = 'Il browser non ha concesso la memoria per avviare il programma ' +
  '(memoria insufficiente). Chiudi altre schede e premi «Esegui di nuovo».';
const failures = [
  {name: 'the worker throws as it starts', test: {workerFault: 'throw-at-start'}, table: 'error',
   status: tableError},
  {name: "the tool's module rejects", test: {workerFault: 'module-rejects'}, table: 'error',
   status: tableError},
  {name: 'the worker throws once the module is ready', test: {workerFault: 'throw-after-start'},
   table: 'error', status: tableError},
  {name: 'a rejection nobody handles in the worker', test: {workerFault: 'unhandled-rejection'},
   table: 'error', status: tableError},
  {name: 'the tool exits with a failure', test: {workerFault: 'tool-fails'}, table: 'error',
   status: tableError},
  {name: 'the worker never answers', test: {workerFault: 'silent', tableTimeoutMs: 3000},
   table: 'timeout', status: 'La tabella dei numeri primi non è pronta dopo molto tempo: il ' +
     'browser è sovraccarico o bloccato. Ricarica la pagina per riprovare.' + runsWithout},
  {name: 'a Content-Security-Policy refuses the worker', csp: "worker-src 'none'",
   table: 'blocked', expectedErrors: cspErrors, status: 'Il browser non permette a questa ' +
     'pagina di avviare il worker che prepara la tabella dei numeri primi (criteri di ' +
     'sicurezza, Content-Security-Policy). Apri la pagina dal file index.html dello .zip o da ' +
     'un sito che consenta i worker.' + runsWithout},
  {name: 'a Content-Security-Policy refuses WebAssembly', csp: "script-src 'self' blob:",
   table: 'compile', program: 'compile', expectedErrors: cspErrors, status: 'Il browser non ' +
     'permette a questa pagina di eseguire WebAssembly (criteri di sicurezza, ' +
     'Content-Security-Policy), quindi il programma non può partire. Apri la pagina dal file ' +
     'index.html dello .zip o da un sito che lo consenta.'},
  {name: "the program's memory refused", flags: ['--js-flags=--wasm-max-mem-pages=700'],
   program: 'memory', status: memoryRefused},
  {name: "the program's memory refused once", init: refuseMemoryOnce, program: 'memory',
   status: memoryRefused, recovers: true},
  {name: 'a fault after input', test: {programFault: 'after-input'}, input: '12\n',
   program: 'fault', recovers: true, status: 'Il programma si è interrotto per un errore ' +
     'inatteso (i dettagli sono nella console del browser). Premi «Esegui di nuovo» per ' +
     'ripartire.'},
];

// Types 12⏎ and x⏎ at the prompts of the page's run number run, and gives
// the page's state once the run ended.
async function dialogueOf12(page, run) {
  await waitForPrompt(page, run);
  await page.type('12');
  await page.press('Enter');
  await waitForPrompt(page, run, 2);
  await page.type('x');
  await page.press('Enter');
  await waitForEnd(page);
  return pageState(page);
}

// The next run, from the button, once a run failed: 12⏎x⏎ answered as the
// reference program answers, in the visit's second module.
async function nextRunWorks(row, page) {
  await page.click('#again');
  const s = await dialogueOf12(page, 2);
  const want = referenceOutput('12\nx\n');
  check(Buffer.from(s.output).equals(want) && s.failure === '' && s.module === 1,
        `${row.name}: the next run works, in a new module`,
        `  module ${s.module}, failure ${s.failure}\n  want ${outputText(want)}\n  got  ${outputText(s.output)}`);
}

async function failure(row) {
  const within = row.flags ? await openEngine(site, 'chromium', {chromium: {flags: row.flags}})
    : engine;
  const url = row.csp ? `${site.serverUrl}?csp=${encodeURIComponent(row.csp)}` : site.fileUrl;
  const page = await within.open(url, {test: row.test, init: row.init});
  try {
    await waitForTable(page);
    if (row.input) {
      await waitForPrompt(page, 1);
      await page.type(row.input.replace(/\n$/, ''));
      await page.press('Enter');
    }
    if (row.program) {
      await waitForEnd(page);
      const s = await pageState(page);
      check(s.status === row.status && s.failure === row.program,
            `${row.name}: the status line says so`, `  ${s.failure}: ${s.status}`);
      if (row.table) {
        check(s.tableFailure === row.table, `${row.name}: the table's failure is named`,
              `  ${s.tableFailure}`);
      }
      if (row.recovers) await nextRunWorks(row, page);
    } else {
      const s = await pageState(page);
      check(s.status === row.status && s.failure === row.table,
            `${row.name}: the status line says so`, `  ${s.failure}: ${s.status}`);
      // The program runs without the table, and says so itself.
      const {output, status, failure} = await dialogueOf12(page, 1);
      const want = referenceOutput('12\nx\n', withoutTable);
      check(Buffer.from(output).equals(want), `${row.name}: the program runs without the table`,
            `  want ${outputText(want)}\n  got  ${outputText(output)}`);
      check(status === endedWithout && failure === row.table,
            `${row.name}: the run's end says it ran without the table`, `  ${failure}: ${status}`);
    }
    await page.screenshot(path.join(args.out, `runtime-failure-${failures.indexOf(row)}.png`));
    await checkQuiet(row.name, page, row.expectedErrors);
  } finally {
    await page.close();
    if (within !== engine) await within.close();
  }
}

// --- A browser without what the page needs ----------------------------------
// init takes something away before the page's scripts run; broken, a copy of
// the site whose page.js this browser cannot read. The status line must name
// what is missing, when the page can tell, and the versions that work.
// (A browser without SIMD128 runs the builds without it: page_test.)
// The console's words, or the error as the page's record of errors has it:
// muted, as the script is a file's.
const cannotRead = /SyntaxError|Unexpected|^uncaught: Script error\./;
const lacking = [
  {name: 'no WebAssembly', init: () => { delete window.WebAssembly; }, missing: 'WebAssembly'},
  {name: 'no Web Worker', init: () => { delete window.Worker; }, missing: 'Web Worker'},
  {name: 'bundled scripts it cannot read', broken: true, expectedErrors: cannotRead},
];
const versions = ['Chrome o Edge 84', 'Firefox 79', 'Safari 14.1', 'iOS e iPadOS 14.5'];

async function lackingBrowser(row) {
  let url = site.fileUrl;
  if (row.broken) {
    const copy = path.join(site.scratch, 'unreadable');
    fs.cpSync(site.site, copy, {recursive: true});
    fs.writeFileSync(path.join(copy, 'page.js'), 'const page = {;\n');
    url = pathToFileURL(path.join(copy, 'index.html')).href;
  }
  const page = await engine.open(url, {init: row.init});
  try {
    const told = await page.waitUntil(waitMs, () => document.body.dataset.state === 'unsupported');
    const s = await pageState(page);
    check(told && s.failure === 'browser' && versions.every((v) => s.status.includes(v)) &&
          (!row.missing || s.status.includes(row.missing)),
          `${row.name}: the status line says so, with the versions that work`, `  ${s.status}`);
    await page.screenshot(path.join(args.out, `runtime-lacking-${lacking.indexOf(row)}.png`));
    await checkQuiet(row.name, page, row.expectedErrors);
  } finally {
    await page.close();
  }
}

// --- Typing before the table is ready ---------------------------------------
// The table is held back (holdTable) until the line is typed.
const early = [
  {name: 'a number typed before the table', line: '97'},
  {name: 'the worst case typed before the table', line: '999999999999989'},
];

async function typedEarly(row) {
  const page = await engine.open(site.fileUrl, {test: {holdTable: true}});
  try {
    await waitForPrompt(page, 1);
    await page.type(row.line);
    await page.press('Enter');
    const held = await pageState(page);
    const screen = await page.screenText();
    check(held.state === 'table' && held.waits === 1 && screen.includes(row.line),
          `${row.name}: echoed, and waits for the table`, `  ${JSON.stringify(held)}`);
    await page.evaluate(() => window.primeFactorsTest.releaseTable());
    await waitForPrompt(page, 1, 2);
    await page.type('x');
    await page.press('Enter');
    await waitForEnd(page);
    const {output} = await pageState(page);
    const want = referenceOutput(`${row.line}\nx\n`);
    check(Buffer.from(output).equals(want), `${row.name}: the answer once the table is in`,
          `  want ${outputText(want)}\n  got  ${outputText(output)}`);
    await checkQuiet(row.name, page);
  } finally {
    await page.close();
  }
}

// --- Pasted text at full speed -----------------------------------------------
// Each row pasted at once as soon as the run asks for N, the first before
// the table may be ready, each next one in a run started with the button.
const pastes = [
  {name: 'N⏎x⏎', text: '12\nx\n'},
  {name: 'the worst case and x⏎', text: '999999999999989\nx\n'},
  {name: 'text behind the number (no closing wait), then x⏎', text: '12abc\nx\n'},
  {name: 'two whole dialogues at once', text: '97\nx\n18\nx\n'},
  {name: 'Enters and a number at once', text: '\n\n\n\n18\n'},
];

async function pasted() {
  const page = await engine.open(site.fileUrl);
  try {
    for (const [i, row] of pastes.entries()) {
      if (i > 0) await page.click('#again');
      await waitForPrompt(page, i + 1);
      await page.paste(row.text);
      await waitForEnd(page);
      const s = await pageState(page);
      const want = referenceOutput(row.text);
      check(Buffer.from(s.output).equals(want), `pasted ${row.name}: standard output`,
            `  want ${outputText(want)}\n  got  ${outputText(s.output)}`);
      check(s.runCount === i + 1, `pasted ${row.name}: the rest of the paste starts nothing`,
            `  ${s.runCount} runs`);
      check(s.module === 0, `pasted ${row.name}: in the visit's one module`, `  ${s.module}`);
    }
    await checkQuiet('pasted', page);
  } finally {
    await page.close();
  }
}

// --- Clicks and Enters --------------------------------------------------------
// Each row acts on a page whose run waits for N (the first run, or one the
// row started), then the test finishes the dialogue with 18⏎x⏎ where the
// program still asks. runs: how many runs the page must have started.
const clickButton = (page, clicks) => page.chromium.clicks('#again', clicks);
const pressEnter = async (page, times) => {
  for (let k = 0; k < times; k++) await page.press('Enter');
};
const hands = [
  {name: 'a double click on the button', before: 'ended', act: (page) => clickButton(page, 2),
   runs: 2},
  {name: 'three quick clicks on the button', before: 'ended', act: (page) => clickButton(page, 3),
   runs: 2},
  {name: '20 quick Enters at the first prompt', before: 'prompt',
   act: (page) => pressEnter(page, 20), ends: true, runs: 1},
  {name: 'Enters after the run ended', before: 'ended', act: (page) => pressEnter(page, 5),
   runs: 1},
  {name: '12abc⏎ (no closing wait), then x⏎', before: 'prompt', act: async (page) => {
    await page.type('12abc');
    await page.press('Enter');
    await waitForEnd(page);
    await page.type('x');
    await page.press('Enter');
  }, ends: true, runs: 1},
];

async function handsOn(row) {
  const page = await engine.open(site.fileUrl);
  try {
    await waitForPrompt(page, 1);
    if (row.before === 'ended') {
      await page.paste('12\nx\n');
      await waitForEnd(page);
    }
    await row.act(page);
    if (row.ends) await waitForEnd(page);
    const s = await pageState(page);
    check(s.runCount === row.runs, `${row.name}: ${row.runs} run(s) in all`, `  ${s.runCount}`);
    check(s.focusInTerminal, `${row.name}: the focus is in the terminal`);
    if (s.state !== 'ended') {
      // The terminal takes the next line typed: the run answers it.
      await waitForPrompt(page, row.runs);
      const asked = s.waits;
      await page.type('18');
      await page.press('Enter');
      await named('waiting for the program to read the line typed',
                  waitForPage(page, {run: 'last', reads: asked + 1, orEnded: true}));
      const after = await pageState(page);
      const screen = await page.screenText();
      check(after.waits > asked || after.state === 'ended',
            `${row.name}: the next line typed reaches the program`);
      check(screen.includes('18'), `${row.name}: the line shows in the terminal`, screen);
    }
    await checkQuiet(row.name, page);
  } finally {
    await page.close();
  }
}

// --- The table's bytes --------------------------------------------------------
async function tableBytes() {
  const page = await engine.open(site.serverUrl, {test: {tableHash: true}});
  try {
    await named("waiting for the table's SHA-256", page.waitFor(
      () => window.primeFactorsPage.tableSha256 !== undefined));
    const got = await page.evaluate(() => window.primeFactorsPage.tableSha256);
    const want = crypto.createHash('sha256').update(fs.readFileSync(args.table)).digest('hex');
    check(got === want, "the page's table is the native tool's numeriPrimi.txt",
          `  want ${want}\n  got  ${got}`);
    await checkQuiet('table bytes', page);
  } finally {
    await page.close();
  }
}

// --- Memory over 30 runs ------------------------------------------------------
const memoryRuns = 30;
const memoryBoundMb = 64;

async function memory() {
  const page = await engine.open(site.serverUrl);
  const input = '999999999999989\nx\n';
  try {
    let first = null;
    let firstRun = null;
    for (let i = 1; i <= memoryRuns; i++) {
      if (i > 1) await page.click('#again');
      await waitForPrompt(page, i);
      await page.paste(input);
      await waitForEnd(page);
      if (i === 1) {
        firstRun = await pageState(page);
        first = engine.chromium.memoryMb();
      }
    }
    const last = await pageState(page);
    const lastMb = engine.chromium.memoryMb();
    const want = referenceOutput(input);
    check(Buffer.from(firstRun.output).equals(want) && Buffer.from(last.output).equals(want),
          `memory: runs 1 and ${memoryRuns} answer as the reference program`,
          `  want ${outputText(want)}\n  got  ${outputText(last.output)}`);
    check(last.module === 0 && last.memoryBytes === firstRun.memoryBytes,
          `memory: run ${memoryRuns} in the first run's module, its memory the same size`,
          `  module ${last.module}, ${firstRun.memoryBytes} then ${last.memoryBytes} bytes`);
    console.log(`memory: ${first.toFixed(0)} MB after the first run, ` +
                `${lastMb.toFixed(0)} MB after run ${memoryRuns}`);
    check(lastMb - first <= memoryBoundMb,
          `memory: within ${memoryBoundMb} MB of the first run's after ${memoryRuns} runs`,
          `  ${first.toFixed(0)} MB, then ${lastMb.toFixed(0)} MB`);
    await checkQuiet('memory', page);
  } finally {
    await page.close();
  }
}

// --- The button ---------------------------------------------------------------
// What a screen reader is told of "Esegui di nuovo" and what the status line
// says: the button hidden during the first run, enabled once a run ended,
// announced disabled while a later run runs.
const endedWith = 'Il programma è terminato. Per eseguirlo di nuovo premi «Esegui di nuovo»: ' +
  'la tabella resta pronta.';
async function button() {
  const page = await engine.open(site.fileUrl);
  const announced = () => page.evaluate(() => {
    const again = document.getElementById('again');
    return again.hidden ? 'hidden' : `aria-disabled ${again.getAttribute('aria-disabled')}`;
  });
  try {
    await waitForPrompt(page, 1);
    check(await announced() === 'hidden', 'the button: hidden during the first run',
          `  ${await announced()}`);
    for (let run = 1; run <= 3; run++) {
      if (run > 1) {
        await page.click('#again');
        await waitForPrompt(page, run);
        check(await announced() === 'aria-disabled true',
              `the button: announced disabled during run ${run}`, `  ${await announced()}`);
      }
      await page.paste('12\nx\n');
      await waitForEnd(page);
      const {status} = await pageState(page);
      check(await announced() === 'aria-disabled false' && status === endedWith,
            `the button: enabled once run ${run} ended, the table ready`,
            `  ${await announced()}; ${status}`);
    }
    await checkQuiet('the button', page);
  } finally {
    await page.close();
  }
}

try {
  for (const row of failures) await attempt(row.name, () => failure(row));
  for (const row of lacking) await attempt(row.name, () => lackingBrowser(row));
  for (const row of early) await attempt(row.name, () => typedEarly(row));
  await attempt('pasted at full speed', pasted);
  for (const row of hands) await attempt(row.name, () => handsOn(row));
  await attempt('the table\'s bytes', tableBytes);
  await attempt('memory', memory);
  await attempt('the button', button);
} finally {
  await site.close();
}
finish();
