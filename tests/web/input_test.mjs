// The page's terminal in headless Chromium, checked screen against program:
// for each case, keys are typed, text pasted or inserted without a key press
// (CDP Input.insertText, as dictation does), Backspace pressed and the
// terminal resized, each in a new run; the input line as the screen shows it
// just before Enter must be what the program got, as the program itself
// says it ("I fattori primi di N sono"). Then pasted texts of several lines
// (the standard output byte for byte the reference program's, the screen its
// dialogue), the bounds (a line at the limit and a paste of as many lines as
// may wait taken; a line over it, first or later in a paste, a 1 MiB paste
// and too many lines refused with a word, the page working after), and
// Tab and Shift+Tab leaving the terminal; last, the cases of characters
// other than ASCII again in a page without Intl.Segmenter. Any console error
// fails the test. The line model's own editing cases, which need no screen,
// are line_test.mjs's, under Node.
// Screenshots of each case's input line and of each refusal are kept in the
// output folder.
//
//   node input_test.mjs --npm <folder> --zip <web .zip> --chromium <program>
//        --table <numeriPrimi.txt> --out <folder>
//        -- <reference program and any runner before it>
import path from 'node:path';
import {checker, dialogue, openEngine, openSite, parseArguments, plain} from './browser.mjs';
import {named} from '../../web/testing/engines.mjs';
import {readPage, readRun, waitForEnd, waitForPage, waitForRead, waitForTable}
  from '../../web/testing/page_state.mjs';
import {referenceProgram} from '../../web/testing/reference.mjs';

const {args, rest: reference} = parseArguments();
const site = await openSite(args, 'input_test');
const {attempt, check, finish} = checker('input');

const maxLine = 65536;  // web/src/line_model.js
const maxQueue = 1000;  // lines, of 1 MiB in all
const prompt = 'Inserisci il valore di N: ';

// Each case: the terminal's width in columns to start with (or the page's
// own), the steps, and the input line the screen must show before Enter,
// which the program must get. Steps: [type, text] keys typed; [paste, text];
// [insert, text] text without a key press; [phone, character] a key of a
// phone's keyboard, as Android's send it: a keydown with key code 229, the
// text put in the textarea and an input event, in one go (xterm.js takes the
// textarea's change itself); [key, name, times]; [cols, n]
// the terminal resized to n columns (null: the page's own width again).
const fives = '5'.repeat(27);
const zeros = '0'.repeat(40);
const cases = [
  // The cases.
  {name: 'wrapped rows: 27 fives, 27 Backspaces, 7 (17 columns)', cols: 17,
   steps: [['type', fives], ['key', 'Backspace', 27], ['type', '7']], want: '7'},
  {name: 'resize mid-line: 11, 28 columns, 22',
   steps: [['type', '11'], ['cols', 28], ['type', '22']], want: '1122'},
  {name: 'tab then Backspace: 1, tab, Backspace, 2',
   steps: [['type', '1'], ['paste', '\t'], ['key', 'Backspace', 1], ['type', '2']], want: '12'},
  // Wrapped rows, resizing, tabs, wide and combining characters on the screen.
  {name: 'widened mid-line: 40 zeros and 1234 at 28 columns, page width, 2 Backspaces, 9',
   cols: 28, steps: [['type', zeros + '1234'], ['cols', null], ['key', 'Backspace', 2], ['type', '9']],
   want: zeros + '129'},
  {name: 'narrowed across rows: 40 zeros and 56, 17 columns, Backspace, 7',
   steps: [['type', zeros + '56'], ['cols', 17], ['key', 'Backspace', 1], ['type', '7']],
   want: zeros + '57'},
  {name: 'wide character wrapped at a row end: 1234567世, Backspace, 8 (17 columns)', cols: 17,
   steps: [['paste', '1234567世'], ['key', 'Backspace', 1], ['type', '8']], want: '12345678'},
  {name: 'combining mark at a row end: 1234567 é, Backspace, 8 (17 columns)', cols: 17,
   steps: [['paste', '1234567e\u0301'], ['key', 'Backspace', 1], ['type', '8']], want: '12345678'},
  {name: 'tabs across a wrapped row: 1, 2 tabs, 2 Backspaces, 3 (17 columns)', cols: 17,
   steps: [['type', '1'], ['paste', '\t\t'], ['key', 'Backspace', 2], ['type', '3']], want: '13'},
  // Escape sequences are ignored, the text around them kept.
  {name: 'cursor and function keys: 1, ←, ↑, F1, Home, 2',
   steps: [['type', '1'], ['key', 'ArrowLeft', 1], ['key', 'ArrowUp', 1], ['key', 'F1', 1],
           ['key', 'Home', 1], ['type', '2']], want: '12'},
  // Text without a key press.
  {name: 'inserted without a key press: 97', steps: [['insert', '97']], want: '97'},
  {name: 'typed, inserted, typed: 1, 2, 3',
   steps: [['type', '1'], ['insert', '2'], ['type', '3']], want: '123'},
  {name: 'typed, then a phone keyboard\'s keys (key code 229): 1, 4, 2, Backspace, 3',
   steps: [['type', '1'], ['phone', '4'], ['phone', '2'], ['key', 'Backspace', 1], ['phone', '3']],
   want: '143'},
  {name: 'inserted, then Backspace: 45, Backspace, 1',
   steps: [['insert', '45'], ['key', 'Backspace', 1], ['insert', '1']], want: '41'},
  // The limit: a line of maxLine characters is taken; a key more is refused.
  {name: `a line of ${maxLine} characters, then one more key`,
   steps: [['paste', '0'.repeat(maxLine - 2) + '97'], ['type', '5']], want: '0'.repeat(maxLine - 2) + '97',
   refused: true},
];

// What the reference program writes on standard output for these lines.
const referenceOutput = referenceProgram(reference, site.scratch);

const engine = await openEngine(site, 'chromium');
let page;  // the page under test, its DevTools session and its current run
let cdp;
let run;

// Opens the page, with the table made; without Intl.Segmenter if asked, as
// in a browser that has none.
let opened = {};  // how the page was opened, for part() below
async function openTerminalPage({segmenter = true} = {}) {
  opened = {segmenter};
  page = await engine.open(site.fileUrl, {
    init: segmenter ? null : () => { delete Intl.Segmenter; },
  });
  await waitForTable(page);
  cdp = await page.chromium.cdp();
  run = -1;
}

// A new run, waiting for its first line.
async function newRun() {
  run++;
  if (run > 0) {
    await waitForEnd(page);
    await page.click('#again');
  }
  await waitForRead(page, run);
  await page.evaluate(() => window.primeFactorsTerminal.focus());
}

// Ends the run with the closing answer, if it has not ended.
async function endRun() {
  const asked = await waitsNow();
  await waitForPage(page, {run, reads: asked, waiting: true, orEnded: true});
  if ((await readPage(page, run)).state !== 'ended') {
    await page.type('x');
    await page.press('Enter');
  }
  await waitForEnd(page);
}

// Runs a part of the test (attempt); should it stop, the page is opened
// again, as it was, for the next part, once its console errors are told.
async function part(what, fn) {
  if (await attempt(what, fn)) return;
  const {errors} = await page.problems().catch((error) => ({errors: [String(error)]}));
  check(errors.length === 0, `${what}: console errors before it stopped`, errors.join('\n'));
  await page.close().catch(() => {});
  await openTerminalPage(opened);
}

const waitsNow = async () => (await readRun(page, run)).waits.length;
const outputNow = async () => (await readRun(page, run)).output.toString();
const note = () => page.evaluate(() => document.getElementById('terminal-note').textContent);

// The terminal resized to n columns (null: to its box's own width) through
// its box, as a narrower window would.
async function setColumns(n) {
  await page.evaluate((cols) => {
    const box = document.getElementById('terminal');
    if (cols === null) {
      box.style.width = '';
      return;
    }
    const term = window.primeFactorsTerminal;
    const cell = term.element.querySelector('.xterm-screen').getBoundingClientRect().width / term.cols;
    const width = parseFloat(getComputedStyle(box).width) + (cols - term.cols) * cell;
    box.style.width = `${width}px`;
  }, n);
  await named(`waiting for ${n === null ? "the page's own" : n} columns`, page.waitFor(
    (cols) => {
      const term = window.primeFactorsTerminal;
      return cols === null ? term.cols > 60 : term.cols === cols;
    }, n));
}

// The screen's text after the last prompt (null when there is none), its
// rows joined, trailing blanks left off.
async function afterPrompt() {
  const shown = await page.screenText();
  const at = shown.lastIndexOf(prompt);
  return at < 0 ? null : shown.slice(at + prompt.length).replace(/\s+$/, '');
}

// What look() gives once it is want, or after a while: the screen is drawn
// a moment after the page has taken the input.
async function until(look, want) {
  const deadline = Date.now() + 20000;
  let seen = await look();
  while (seen !== want && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    seen = await look();
  }
  return seen;
}
const inputLine = (want) => until(afterPrompt, want);

const short = (text) => JSON.stringify(text === null || text.length <= 60 ? text
  : `${text.slice(0, 20)}… (${text.length} characters) …${text.slice(-20)}`);

async function step([what, text, times = 1]) {
  if (what === 'type') await page.type(text);
  else if (what === 'paste') await page.paste(text);
  else if (what === 'insert') await cdp.send('Input.insertText', {text});
  else if (what === 'phone') {
    await page.evaluate(async (c) => {
      const textarea = window.primeFactorsTerminal.textarea;
      const down = new KeyboardEvent('keydown', {key: 'Unidentified', bubbles: true, cancelable: true});
      Object.defineProperty(down, 'keyCode', {get: () => 229});
      textarea.dispatchEvent(down);
      textarea.value += c;
      // Composed, as the browser's own input events are.
      textarea.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: c, bubbles: true,
                                                      composed: true}));
      textarea.dispatchEvent(new KeyboardEvent('keyup', {key: 'Unidentified', bubbles: true}));
      // xterm.js takes the change on a timer: the next key after it, as a
      // person's would come.
      await new Promise((resolve) => setTimeout(resolve));
    }, text);
  } else if (what === 'key') for (let i = 0; i < times; i++) await page.press(text);
  else if (what === 'cols') await setColumns(text);
}

// Line editing: the screen against the program, for each case in a new
// run, label before each case's name.
async function editCases(list, label = '') {
  const caseName = (c) => `${label ? label + ': ' : ''}${c.name}`;
  for (const [i, c] of list.entries()) await part(caseName(c), async () => {
    await newRun();
    if (c.cols) await setColumns(c.cols);
    for (const s of c.steps) await step(s);
    const shown = await inputLine(c.want);
    await page.screenshot(path.join(args.out, `input${label ? '-' + label.replace(/\W+/g, '-') : ''}-${i + 1}.png`));
    if (c.refused) {
      check(/rifiutato/.test(await note()), `${c.name}: refused with a word`, await note());
    }
    const asked = await waitsNow();
    await page.press('Enter');
    await named('waiting for the program to read the line',
                waitForPage(page, {run, reads: asked + 1, orEnded: true}));
    const said = /I fattori primi di (\d+) sono/.exec(await outputNow());
    const got = said ? said[1] : null;
    const number = (text) => (text === null ? null : text.replace(/^0+(?=\d)/, ''));
    check(shown === c.want && number(shown) === got,
          `${label ? label + ': ' : ''}${c.name}: screen "${short(shown)}", program ${got}`,
          `  want ${short(c.want)} on the screen and as the program's N`);
    await endRun();
    if (c.cols) await setColumns(null);
  });
}

// At the bound, taken: a paste of exactly maxQueue lines, as many as may
// wait for the program, goes to it whole; the program's standard output is
// the reference program's for the same lines.
async function pasteAtTheBound() {
  const name = `a paste of ${maxQueue} lines`;
  const text = '\n'.repeat(maxQueue - 2) + '12\nx\n';
  await newRun();
  await page.paste(text);
  await named(`waiting for run ${run}'s end or a refusal`, page.waitFor(
    () => document.body.dataset.state === 'ended' ||
      /rifiutato/.test(document.getElementById('terminal-note').textContent)));
  const said = await note();
  check(!/rifiutato/.test(said), `${name}: taken`, `  ${said}`);
  if (/rifiutato/.test(said)) {
    await endRun();
    return;
  }
  const want = referenceOutput(text).toString();
  const got = await outputNow();
  check(got === want, `${name}: standard output`,
        `  want ${short(want)}\n  got  ${short(got)}`);
}

try {
  await openTerminalPage();
  await editCases(cases);

  // Pasted texts of several lines go to the program line by line, each shown
  // where the program reads it.
  // Lines the program does not read are not left on the screen.
  const pastedTexts = ['999999999999989\nx\n', '97\r\nx\r\n', '12\n\n\nx\n', '12\nx\n99\n',
                       '12\nx\n99'];
  for (const text of pastedTexts) await part(`pasted lines ${JSON.stringify(text)}`, async () => {
    const name = `pasted lines ${JSON.stringify(text)}`;
    await newRun();
    await page.paste(text);
    await waitForEnd(page);
    const lines = text.split(/\r?\n/).slice(0, -1);  // each ended by Enter
    const want = referenceOutput(lines.join('\n') + '\n');
    const got = await outputNow();
    check(got === want.toString(), `${name}: standard output`,
          `  want ${JSON.stringify(want.toString())}\n  got  ${JSON.stringify(got)}`);
    const {waits} = await readRun(page, run);
    const screen = dialogue(want, waits, lines);
    const shown = await until(async () => plain(await page.screenText()), plain(screen));
    check(shown === plain(screen), `${name}: screen`,
          `  want ${JSON.stringify(plain(screen))}\n  got  ${JSON.stringify(shown)}`);
  });

  // Input over the bounds is refused with a word, quickly, nothing of it
  // drawn, and the page works after.
  // Each text is given as its parts, [text, times repeated] each.
  const refusals = [
    {name: `a line of ${maxLine + 1} characters`, parts: [['1', 65537]]},
    {name: `a second line of ${maxLine + 1} characters`, parts: [['12\n', 1], ['1', 65537], ['\n', 1]]},
    {name: 'a 1 MiB line', parts: [['1', 1 << 20]]},
    {name: `${maxQueue + 1} lines`, parts: [['1\n', 1001]]},
    {name: '20 lines of 60000 characters', parts: Array(20).fill([['0', 59999], ['1\n', 1]]).flat()},
  ];
  for (const r of refusals) await part(r.name, async () => {
    await newRun();
    // Made in the page: 1 MiB over the DevTools protocol would be timed too.
    const ms = await page.evaluate(async (parts) => {
      const text = parts.map(([unit, times]) => unit.repeat(times)).join('');
      const start = performance.now();
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.activeElement.dispatchEvent(
        new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
      return performance.now() - start;
    }, r.parts);
    console.log(`     ${r.name}: refusal shown after ${ms.toFixed(1)} ms`);
    await page.screenshot(path.join(args.out, `input-refused-${refusals.indexOf(r) + 1}.png`));
    const said = await note();
    check(/rifiutato/.test(said), `${r.name}: refused with a word`, said);
    check(await inputLine('') === '', `${r.name}: nothing of it on the screen`, short(await afterPrompt()));
    check(await waitsNow() === 1, `${r.name}: nothing of it to the program`);
    await page.type('12');
    await page.press('Enter');
    await named('waiting for the program to read 12',
                waitForPage(page, {run, reads: 2, orEnded: true}));
    check(/I fattori primi di 12 sono/.test(await outputNow()), `${r.name}: the page works after`);
    check(await note() === '', `${r.name}: the word goes with the next line`, await note());
    await endRun();
  });
  await part(`a paste of ${maxQueue} lines`, pasteAtTheBound);

  // No keyboard trap: Tab leaves the terminal, typing nothing; at the end of
  // a run Tab goes from the terminal to the button and Shift+Tab back.
  await part('Tab and Shift+Tab', async () => {
    await newRun();
    const focusedIn = () => page.evaluate(() => {
      const a = document.activeElement;
      return a === window.primeFactorsTerminal.textarea ? 'terminal' : a && a.id ? a.id : a && a.tagName;
    });
    await page.press('Tab');
    check(await focusedIn() !== 'terminal', 'Tab leaves the terminal', await focusedIn());
    // Nothing before the terminal takes the focus while the program runs: a
    // button is put there for the check, and taken away after.
    await page.evaluate(() => {
      const before = document.createElement('button');
      before.id = 'before';
      document.getElementById('terminal').before(before);
      window.primeFactorsTerminal.focus();
    });
    await page.press('Shift+Tab');
    check(await focusedIn() === 'before', 'Shift+Tab leaves the terminal', await focusedIn());
    await page.evaluate(() => {
      document.getElementById('before').remove();
      window.primeFactorsTerminal.focus();
    });
    await page.type('14');
    check(await inputLine('14') === '14', 'after Tab, the input line holds only what was typed',
          short(await afterPrompt()));
    await page.press('Enter');
    await endRun();
    await page.evaluate(() => window.primeFactorsTerminal.focus());
    await page.press('Tab');
    check(await focusedIn() === 'again', 'Tab from the terminal reaches the button', await focusedIn());
    await page.press('Shift+Tab');
    check(await focusedIn() === 'terminal', 'Shift+Tab from the button reaches the terminal',
          await focusedIn());
  });

  let {errors} = await page.problems();
  check(errors.length === 0, 'console errors', errors.join('\n'));
  await page.close();

  // Without Intl.Segmenter, the cases of characters other than ASCII: the
  // plain clusters, each character with the combining marks after it.
  await openTerminalPage({segmenter: false});
  check(await page.evaluate(() => !('Segmenter' in Intl)), 'a page without Intl.Segmenter');
  await editCases(cases.filter((c) => /[^\x00-\x7f]/.test(JSON.stringify(c.steps))), 'no Intl.Segmenter');
  ({errors} = await page.problems());
  check(errors.length === 0, 'no Intl.Segmenter: console errors', errors.join('\n'));
} finally {
  await site.close();
}
finish();
