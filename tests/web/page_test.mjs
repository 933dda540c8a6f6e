// The page in headless Chromium, driven as a person drives it: opened from
// the unpacked web .zip (file://) and from a static server on 127.0.0.1, it
// makes its table; then each case is typed into the terminal and Enter
// pressed, line by line, until the program ends, and the page's "again"
// button starts the next case in a new run. What the program wrote on
// standard output (the page's own capture of fd 1) must equal, byte for byte,
// what the reference program (the same sources built for this machine or
// Node) writes for the same lines with the same table; the screen, as xterm
// shows it, must read the same with the typed lines echoed, and the page's
// log for screen readers must hold the same lines. Any console
// error fails the test, as does any request for another origin than the
// page's. Screenshots of the page at the prompt and after a result are kept
// in the output folder. The page under faults and fast hands is
// runtime_test's.
//
//   node page_test.mjs --npm <folder> --zip <web .zip> --chromium <program>
//        --table <numeriPrimi.txt> --dialogues <dialogues.txt> --out <folder>
//        -- <reference program and any runner before it>
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {checker, openPage as openWatched, openSite, parseArguments, paste, plain, screenText}
  from './browser.mjs';

const {args, rest: reference} = parseArguments();
const site = await openSite(args, 'page_test');
const {scratch} = site;
const {check, finish} = checker('page');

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
function referenceOutput(input) {
  return execFileSync(reference[0], reference.slice(1), {cwd: scratch, input});
}

const browser = await site.launch('profile');

async function openPage(label, url, width, within = browser) {
  const opened = Date.now();
  const {page, errors, elsewhere} = await openWatched(within, url, width);
  await page.waitForFunction(() => document.body.dataset.state !== 'table', {timeout: 60000});
  console.log(`${label}: table ready after ${Date.now() - opened} ms` +
              ` (page: ${Math.round(await page.evaluate(() => window.primeFactorsPage.tableMs))} ms)`);
  return {page, errors, elsewhere};
}

// Run r's record (the page keeps the last few, each with its number).
const runRecord = 'window.primeFactorsPage.runs.find((x) => x.number === r)';
const waitsSoFar = (page, run) => page.evaluate(
  new Function('r', `return ${runRecord}.waits.length;`), run);
const isWaiting = new Function('r', `const x = ${runRecord}; return x !== undefined && x.waiting;`);

// Types the case's line, then the closing answer while the program still
// waits; each line only once the program asks for it, and the next step
// only once it has asked again or ended. Returns the lines typed.
async function typeCase(page, run, line) {
  const typed = [];
  await page.waitForFunction(isWaiting, {timeout: 60000}, run);
  for (const text of [line, closing]) {
    const ended = await page.evaluate(() => document.body.dataset.state === 'ended');
    if (ended) break;
    const asked = await waitsSoFar(page, run);
    if (/^[ -~]{0,50}$/.test(text)) {
      await page.keyboard.type(text);
    } else {
      // Pasted, as a person would enter a tab or ten thousand digits.
      await paste(page, text);
    }
    await page.keyboard.press('Enter');
    typed.push(text);
    await page.waitForFunction(new Function('r', 'a', `return document.body.dataset.state ===
      'ended' || ${runRecord}.waits.length > a;`), {timeout: 60000}, run, asked);
  }
  await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 60000});
  return typed;
}

async function runCases(label, url, width) {
  const {page, errors, elsewhere} = await openPage(label, url, width);
  await page.waitForFunction(isWaiting, {timeout: 60000}, 0);
  await page.screenshot({path: path.join(args.out, `page-${label}-prompt.png`)});
  for (let i = 0; i < cases.length; i++) {
    const line = cases[i];
    const name = `${label} "${line.length > 30 ? line.slice(0, 20) + '… (' + line.length + ')' : line}"`;
    if (i > 0) {
      await page.click('#again');
      await page.waitForFunction((r) => window.primeFactorsPage.runCount > r &&
        document.body.dataset.state === 'running', {timeout: 60000}, i);
    }
    console.log(`...  ${name}`);
    const typed = await typeCase(page, i, line);
    const run = await page.evaluate(new Function('r', `const {output, waits} = ${runRecord};
      return {output: output.flatMap((chunk) => Array.from(chunk)), waits};`), i);
    const got = Buffer.from(run.output);
    const want = referenceOutput(typed.concat(closing).join('\n') + '\n');
    check(got.equals(want), `${name}: standard output`,
          `  want ${JSON.stringify(want.toString())}\n  got  ${JSON.stringify(got.toString())}`);
    // The screen: the output with each typed line echoed where the program
    // waited for it.
    let screen = '';
    let at = 0;
    run.waits.forEach((end, k) => {
      screen += want.subarray(at, end).toString();
      at = end;
      if (k < typed.length) screen += typed[k] + '\n';
    });
    screen += want.subarray(at).toString();
    const shown = await screenText(page);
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
      await page.screenshot({path: path.join(args.out, `page-${label}-result.png`)});
    }
  }
  check(errors.length === 0, `${label}: console errors`, errors.join('\n'));
  check(elsewhere.length === 0, `${label}: no request leaves the page's origin`,
        elsewhere.join('\n'));
  await page.close();
}

try {
  await runCases('file', site.fileUrl, 1024);
  await runCases('server', site.serverUrl, 360);
} finally {
  await site.close();
}
finish();
