// The page in a browser engine (--engine: chromium, firefox or webkit, the
// harness's openEngine), driven as a person drives it: opened from the
// unpacked web .zip (file://) and from a static server on 127.0.0.1, it makes
// its table; then each case is typed into the terminal and Enter pressed,
// line by line, until the program ends, and the page's "again" button starts
// the next case in a new run. What the program wrote on standard output (the
// page's own capture of fd 1) must equal, byte for byte, what the reference
// program (the same sources built for this machine or Node) writes for the
// same lines with the same table; the screen, as xterm shows it, must read
// the same with the typed lines echoed, and the page's log for screen
// readers must hold the same lines. Any console error, uncaught error or
// rejection, refusal by the page's Content-Security-Policy or failed load
// fails the test, as does any request for another origin than the page's.
// axe-core checks the page at the first prompt and after the worst case's
// result: no violation. Screenshots of the page at the prompt and after a
// result are kept in the output folder, named after the engine. It is
// opened a third time from the file, in a browser made to lack WebAssembly
// SIMD128 (WebAssembly.validate refuses its instructions), where it must
// load and run the builds without it, and give the same dialogues byte for
// byte; the other two must not load them. Last, from the file in a browser
// without WebAssembly, the page must say so. The page under faults and fast
// hands is runtime_test's.
//
//   node page_test.mjs --engine <name> --npm <folder> --zip <web .zip>
//        --chromium <program> --firefox <program> --webkit <MiniBrowser>
//        --webkit-driver <WebKitWebDriver> --xvfb-run <program>
//        --table <numeriPrimi.txt> --dialogues <dialogues.txt> --out <folder>
//        -- <reference program and any runner before it>
import fs from 'node:fs';
import path from 'node:path';
import {axeChecker, checker, dialogue, openEngine, openSite, parseArguments, plain}
  from './browser.mjs';
import {readPage, readRun, waitForEnd, waitForPage, waitForRead, waitForTable}
  from '../../web/testing/page_state.mjs';
import {referenceProgram} from '../../web/testing/reference.mjs';

const {args, rest: reference} = parseArguments();
const engineName = args.engine || 'chromium';
const site = await openSite(args, `page_test-${engineName}`);
const {scratch} = site;
const {attempt, check, finish} = checker(`page in ${engineName}`);
const axeViolations = axeChecker(args.npm);

// The lines the Linux end-to-end tests give the program, as a person can
// type them: the first line of each row of tests/support/dialogues.txt
// marked "typed", ended by Enter; the closing wait gets a character, since a
// page's input never ends.
const closing = 'x';
function typedLines(file) {
  const expand = (text) => text
    .replace(/\{(\d+)\*([^}]*)\}/g, (_, times, unit) => unit.repeat(Number(times)))
    .replace(/\\(.)/g, (_, e) => ({n: '\n', r: '\r', t: '\t', 0: '\0'})[e] ?? e);
  return fs.readFileSync(file, 'utf8').split('\n')
    .filter((line) => line !== '' && !/^[#[]/.test(line))
    .map((line) => line.split(' | '))
    .filter((fields) => fields[4] === 'typed')
    .map((fields) => expand(fields[2]).split('\n')[0]);
}
const cases = typedLines(args.dialogues);

// What the reference program writes on standard output for these lines.
const referenceOutput = referenceProgram(reference, scratch);

// Before the page's scripts: each worker the page makes is noted in
// window.workersMade with whether the page's scripts had all run by then
// (DOMContentLoaded; Firefox can hang a tab for good when a worker starts
// while it still parses them). With lackSimd, the browser is an older one:
// it lacks SIMD128 (WebAssembly.validate refuses any module with the
// SIMD128 prefix byte, as the page's small probe has) and its own base64
// decoder (Uint8Array.fromBase64), so that the page decodes its WebAssembly
// the other way.
function beforePage(lackSimd) {
  window.workersMade = [];
  let scriptsRun = false;
  document.addEventListener('DOMContentLoaded', () => { scriptsRun = true; }, {once: true});
  const Made = window.Worker;
  window.Worker = class extends Made {
    constructor(...args) {
      window.workersMade.push(scriptsRun);
      super(...args);
    }
  };
  if (!lackSimd) return;
  delete Uint8Array.fromBase64;
  const validate = WebAssembly.validate;
  WebAssembly.validate = (bytes) => {
    const view = ArrayBuffer.isView(bytes)
      ? new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength) : new Uint8Array(bytes);
    return !view.includes(0xfd) && validate.call(WebAssembly, bytes);
  };
}

// The build the page runs, and which of the files of the builds without
// SIMD128 it loaded (each defines a global of its own).
const buildsRun = (page) => page.evaluate(() => ({
  build: window.primeFactorsTable.storage.build,
  plainFiles: [
    ['make_prime_table_nosimd.js', typeof window.primeFactorsToolNoSimd],
    ['prime_factors_nosimd.js', typeof window.primeFactorsProgramNoSimd],
  ].filter(([, type]) => type !== 'undefined').map(([name]) => name),
}));

// Types the case's line, then the closing answer while the program still
// waits; each line only once the program asks for it, and the next step
// only once it has asked again or ended. Returns the lines typed.
async function typeCase(page, run, line) {
  const typed = [];
  await waitForRead(page, run);
  for (const text of [line, closing]) {
    const {state, run: record} = await readPage(page, run);
    if (state === 'ended') break;
    const asked = record.waits.length;
    if (/^[ -~]{0,50}$/.test(text)) {
      await page.type(text);
    } else {
      // Pasted, as a person would enter a tab or ten thousand digits.
      await page.paste(text);
    }
    await page.press('Enter');
    typed.push(text);
    await waitForPage(page, {run, reads: asked + 1, orEnded: true});
  }
  await waitForEnd(page);
  return typed;
}

async function runCases(engine, label, url, width, {simd = true} = {}) {
  const opened = Date.now();
  // The builds without SIMD128 make the table themselves, not take a kept one.
  const page = await engine.open(url, {width, init: beforePage, initArgs: [!simd],
                                      ...(simd ? {} : {test: {tableStorage: 'off'}})});
  await waitForTable(page);
  const workers = await page.evaluate(() => window.workersMade);
  check(workers.length > 0 && workers.every(Boolean),
        `${label}: the page makes its workers only once its scripts have run`,
        `  made after DOMContentLoaded: ${JSON.stringify(workers)}`);
  await waitForRead(page, 0);
  const {tableMs, run: first} = await readPage(page, 0);
  console.log(`${label}: table ready after ${Date.now() - opened} ms (page: first prompt ` +
              `${Math.round(first.promptMs)} ms, table ${Math.round(tableMs)} ms; ` +
              `${await page.evaluate(() => window.innerWidth)} px wide)`);
  const builds = await buildsRun(page);
  const plainFiles = simd ? [] : ['make_prime_table_nosimd.js', 'prime_factors_nosimd.js'];
  check(builds.build === (simd ? 'simd128' : 'plain') &&
        JSON.stringify(builds.plainFiles) === JSON.stringify(plainFiles),
        `${label}: the build ${simd ? 'with' : 'without'} SIMD128, and only its files`,
        `  ${JSON.stringify(builds)}`);
  const shot = (what) => page.screenshot(
    path.join(args.out, `page-${engineName}-${label}-${what}.png`));
  await shot('prompt');
  let axe = await axeViolations(page);
  check(axe.length === 0, `${label}: axe-core at the first prompt`, axe.join('\n'));
  for (let i = 0; i < cases.length; i++) {
    const line = cases[i];
    const name = `${label} "${line.length > 30 ? line.slice(0, 20) + '… (' + line.length + ')' : line}"`;
    if (i > 0) {
      await page.click('#again');
      await waitForPage(page, {runs: i + 1, state: 'running'});
    }
    console.log(`...  ${name}`);
    const typed = await typeCase(page, i, line);
    const run = await readRun(page, i);
    const got = run.output;
    const want = referenceOutput(typed.concat(closing).join('\n') + '\n');
    check(got.equals(want), `${name}: standard output`,
          `  want ${JSON.stringify(want.toString())}\n  got  ${JSON.stringify(got.toString())}`);
    // The screen: the output with each typed line echoed where the program
    // waited for it.
    const screen = dialogue(want, run.waits, typed);
    const shown = await page.screenText();
    check(plain(shown) === plain(screen), `${name}: screen`,
          `  want ${JSON.stringify(plain(screen))}\n  got  ${JSON.stringify(plain(shown))}`);
    // The log a screen reader reads: the output's lines that are not blank,
    // and the line begun at each wait, each once.
    const heard = [];
    let from = 0;
    for (const end of [...run.waits, want.length]) {
      heard.push(...want.subarray(from, end).toString().split('\n').filter((l) => l.trim() !== ''));
      from = end;
    }
    const logged = await page.evaluate(() =>
      Array.from(document.querySelectorAll('#output-log > p'), (p) => p.textContent));
    check(JSON.stringify(logged) === JSON.stringify(heard), `${name}: the log`,
          `  want ${JSON.stringify(heard)}\n  got  ${JSON.stringify(logged)}`);
    if (line === '999999999999989') {
      console.log(`${label}: the worst case, Enter to the closing request: ` +
                  `${Math.round(run.timings[0])} ms`);
      await shot('result');
      axe = await axeViolations(page);
      check(axe.length === 0, `${label}: axe-core after a result`, axe.join('\n'));
    }
  }
  const {errors, elsewhere} = await page.problems();
  check(errors.length === 0, `${label}: no console error, uncaught error or policy violation`,
        errors.join('\n'));
  check(elsewhere.length === 0, `${label}: no request leaves the page's origin`,
        elsewhere.join('\n'));
  await page.close();
}

// A browser without WebAssembly: the page says so on its status line, with
// the versions that work, and nothing fails on the way.
async function withoutWebAssembly(engine) {
  const label = 'file-without-webassembly';
  const page = await engine.open(site.fileUrl,
    {width: 1024, init: () => { delete window.WebAssembly; }});
  await waitForPage(page, {state: 'unsupported'});
  const status = await page.evaluate(() => document.getElementById('status').textContent);
  const versions = ['Chrome o Edge 84', 'Firefox 79', 'Safari 14.1', 'iOS e iPadOS 14.5'];
  check(status.includes('WebAssembly') && versions.every((v) => status.includes(v)),
        `${label}: the status line names what is missing and the versions that work`,
        `  ${status}`);
  await page.screenshot(path.join(args.out, `page-${engineName}-${label}.png`));
  const {errors} = await page.problems();
  check(errors.length === 0, `${label}: no console error, uncaught error or policy violation`,
        errors.join('\n'));
  await page.close();
}

try {
  const engine = await openEngine(site, engineName);
  await attempt('file', () => runCases(engine, 'file', site.fileUrl, 1024));
  await attempt('server', () => runCases(engine, 'server', site.serverUrl, 360));
  await attempt('file-without-simd',
                () => runCases(engine, 'file-without-simd', site.fileUrl, 1024, {simd: false}));
  await attempt('file-without-webassembly', () => withoutWebAssembly(engine));
} finally {
  await site.close();
}
finish();
