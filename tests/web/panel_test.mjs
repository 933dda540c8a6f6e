// The results panel beside the terminal (--engine: chromium, firefox or
// webkit), driven as a person drives it, at 1024 px from the file and at
// 360 px from a static server on 127.0.0.1: 360 typed, then the worst case,
// then an N out of range, then 1001, each in a run of its own ("Esegui di
// nuovo"); after each, what the panel shows, says and folds (and, for 360,
// that the panel has it as soon as the log has the answer), and the Tab
// order through the history. Then the copy button (what reaches the
// clipboard, or the text selected where the clipboard refuses it), the
// clear button, N = 1, and, in a page whose table could not be made, an
// answer that leaves the panel as it was. No console error, axe-core finds
// nothing with the panel full, nothing is cut off and the page is never
// wider than its window. Screenshots of the panel after 360, after the
// worst case and with the history are kept in the output folder.
//
//   node panel_test.mjs --engine <name> --npm <folder> --zip <web .zip> ...
//        (the options of page_test.mjs)
import path from 'node:path';
import {axeChecker, checker, openEngine, openSite, parseArguments} from './browser.mjs';
import {readPage, readRun, waitForEnd, waitForPage, waitForRead, waitForTable}
  from '../../web/testing/page_state.mjs';

const {args} = parseArguments();
const engineName = args.engine || 'chromium';
const site = await openSite(args, `panel_test-${engineName}`);
const {check, finish} = checker(`results panel in ${engineName}`);
const axeViolations = axeChecker(args.npm);

// Before the page's scripts: every text given to the clipboard is kept in
// window.copied; with refuse, the clipboard refuses it, as a browser does
// without permission.
function watchClipboard(refuse) {
  window.copied = [];
  const clipboard = navigator.clipboard;
  if (!clipboard) return;
  const write = clipboard.writeText.bind(clipboard);
  clipboard.writeText = (text) => {
    window.copied.push(text);
    return refuse ? Promise.reject(new DOMException('refused', 'NotAllowedError')) : write(text);
  };
}

// The panel as a person sees it: each result, newest first, with its line
// as shown (exponents marked ^) and as read aloud, its column's rows and
// whether the column is open; the status line; the empty text and the
// clear button shown or not; and whether anything is wider than its box.
function panelState() {
  const shown = (element) => element.getClientRects().length > 0;
  const text = (node) => Array.from(node.childNodes, (child) =>
    child.nodeName === 'SUP' ? `^${child.textContent}` : child.textContent).join('');
  const results = Array.from(document.querySelectorAll('#results-list > article'), (article) => {
    const heading = article.querySelector('h3');
    const visible = Array.from(heading.children).find((c) => c.getAttribute('aria-hidden') !== null ||
      !c.classList.contains('visually-hidden'));
    const details = article.querySelector('details');
    const box = article.querySelector('.result-column');
    return {
      line: visible ? text(visible) : heading.textContent,
      spoken: (heading.querySelector('.visually-hidden') || heading).textContent,
      rows: Array.from(article.querySelectorAll('tbody tr'), (tr) =>
        Array.from(tr.cells, (td) => td.textContent).join('|')),
      headers: Array.from(article.querySelectorAll('thead th'), (th) => th.textContent),
      open: details ? details.open : null,
      // the column's box fits its figures, and the box is within the page
      fits: !box || !shown(box) || (box.scrollWidth <= box.clientWidth &&
        box.getBoundingClientRect().right <= document.documentElement.clientWidth),
    };
  });
  return {
    results,
    said: document.getElementById('results-said').textContent,
    empty: shown(document.getElementById('results-empty')),
    clear: shown(document.getElementById('results-clear')),
    pageWidth: document.documentElement.scrollWidth,
    windowWidth: document.documentElement.clientWidth,
  };
}

// Run r: its N typed at the prompt, then the closing answer; returns once
// the program has ended.
async function runOnce(page, r, line) {
  if (r > 0) {
    await page.click('#again');
    await waitForPage(page, {runs: r + 1, state: 'running'});
  }
  await waitForRead(page, r);
  await page.type(line);
  await page.press('Enter');
  await waitForPage(page, {run: r, reads: 2, waiting: true, orEnded: true});
  const state = await page.evaluate(panelState);
  if ((await readPage(page, r)).state !== 'ended') {
    await page.type('x');
    await page.press('Enter');
  }
  await waitForEnd(page);
  return state;
}

const rows360 = ['360|2', '180|2', '90|2', '45|3', '15|3', '5|5', '1|'];
const worst = '999999999999989';
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

async function visit(engine, label, url, width) {
  const page = await engine.open(url, {width, init: watchClipboard, initArgs: [false]});
  const shot = async (what) => {
    await page.evaluate(() => document.getElementById('results').scrollIntoView());
    await page.screenshot(path.join(args.out, `panel-${engineName}-${label}-${what}.png`));
  };
  let state = await page.evaluate(panelState);
  check(state.results.length === 0 && state.empty && !state.clear,
        `${label}: the panel waits for an answer, its clear button hidden`, `  ${JSON.stringify(state)}`);

  // The panel is written in the task that gives the log the answer: when
  // the log's observer is called, the result is there.
  await page.evaluate(() => {
    window.panelAtLog = [];
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.textContent.startsWith('I fattori primi di')) {
            window.panelAtLog.push(document.querySelectorAll('#results-list > article').length);
          }
        }
      }
    }).observe(document.getElementById('output-log'), {childList: true});
  });
  state = await runOnce(page, 0, '360');
  const atLog = await page.evaluate(() => window.panelAtLog);
  check(same(atLog, [1]), `${label}: the panel has 360 as soon as the log has its answer`,
        `  results at each answer in the log: ${JSON.stringify(atLog)}`);
  const [first] = state.results;
  check(state.results.length === 1 && first.line === '360 = 2^3 · 3^2 · 5' &&
        first.spoken === '360 uguale 2 alla terza per 3 alla seconda per 5' &&
        same(first.rows, rows360) && same(first.headers, ['Numero', 'Fattore']) && first.open,
        `${label}: 360 in riga and in colonna, its column open`, `  ${JSON.stringify(first)}`);
  check(state.said === '360 uguale 2 alla terza per 3 alla seconda per 5' && !state.empty && state.clear,
        `${label}: the status line reads the power form once`, `  ${JSON.stringify(state)}`);
  await shot('360');

  state = await runOnce(page, 1, worst);
  const [newest, older] = state.results;
  check(state.results.length === 2 && newest.line === `${worst} è un numero primo.` &&
        newest.spoken === `${worst} è un numero primo.` &&
        same(newest.rows, [`${worst}|${worst}`, '1|']) && newest.open && older.open === false &&
        older.line === '360 = 2^3 · 3^2 · 5',
        `${label}: the worst case is a prime, newest; 360 below it, folded`, `  ${JSON.stringify(state)}`);
  check(state.results.every((r) => r.fits) && state.pageWidth <= state.windowWidth,
        `${label}: a 15-digit column fits its box, the page no wider than its window`,
        `  page ${state.pageWidth} px, window ${state.windowWidth} px; ${JSON.stringify(state.results)}`);
  await shot('worst');

  const before = await page.evaluate(() => document.getElementById('results').innerHTML);
  await runOnce(page, 2, '1000000000000001');
  check(await page.evaluate(() => document.getElementById('results').innerHTML) === before,
        `${label}: N out of range leaves the panel as it was`);

  state = await runOnce(page, 3, '1001');
  check(same(state.results.map((r) => [r.line, r.open]),
             [['1001 = 7 · 11 · 13', true], [`${worst} è un numero primo.`, false],
              ['360 = 2^3 · 3^2 · 5', false]]) &&
        same(state.results[0].rows, ['1001|7', '143|11', '13|13', '1|']) &&
        state.said === '1001 uguale 7 per 11 per 13',
        `${label}: the history after three answers, newest first, older columns folded`,
        `  ${JSON.stringify(state)}`);
  check(state.results.every((r) => r.fits) && state.pageWidth <= state.windowWidth,
        `${label}: the history fits the window`, `  page ${state.pageWidth} px, window ${state.windowWidth} px`);
  await shot('history');
  // Tab from "Esegui di nuovo" goes, past the folded keyboard help, through
  // the panel in its reading order.
  await page.evaluate(() => document.getElementById('again').focus());
  const reached = [];
  for (let k = 0; k < 8; k++) {
    await page.press('Tab');
    reached.push(await page.evaluate(() => {
      const element = document.activeElement;
      const article = element.closest('article');
      const help = element.closest('#terminal-keys');
      const n = article ? /^\d+/.exec(article.querySelector('h3').textContent)[0]
        : help ? help.id : '';
      return `${element.tagName.toLowerCase()} ${element.id || n}`;
    }));
  }
  check(same(reached, ['summary terminal-keys', 'summary 1001', 'button 1001', `summary ${worst}`, `button ${worst}`,
                       'summary 360', 'button 360', 'button results-clear']),
        `${label}: Tab reaches the keyboard help, each result's column and copy button, then the clear button`,
        `  ${JSON.stringify(reached)}`);
  const axe = await axeViolations(page);
  check(axe.length === 0, `${label}: axe-core with the history`, axe.join('\n'));

  // Copy: the text given to the clipboard, or, where the clipboard refuses
  // it, the same text shown selected.
  const text1001 = '1001 = 7 · 11 · 13\n\n1001 | 7\n 143 | 11\n  13 | 13\n   1 |';
  await page.click('#results-list > article:first-child .result-copy');
  await page.waitFor(() => /copiato|selezionato/.test(document.getElementById('results-said').textContent));
  const copied = await page.evaluate(() => {
    const box = document.querySelector('#results-list > article:first-child .result-text');
    return {copied: window.copied, said: document.getElementById('results-said').textContent,
            selected: !box.hidden && document.activeElement === box
              ? box.value.slice(box.selectionStart, box.selectionEnd) : null};
  });
  check(copied.said === 'Risultato di 1001 copiato.'
    ? same(copied.copied, [text1001]) : copied.selected === text1001,
        `${label}: the copy button copies 1001 as plain text (${copied.said})`, `  ${JSON.stringify(copied)}`);

  await page.click('#results-clear');
  state = await page.evaluate(panelState);
  check(state.results.length === 0 && state.empty && !state.clear &&
        await page.evaluate(() => document.activeElement.id === 'results-title'),
        `${label}: the clear button empties the history, the focus on the panel's title`,
        `  ${JSON.stringify(state)}`);
  const {errors, elsewhere} = await page.problems();
  check(errors.length === 0 && elsewhere.length === 0, `${label}: no console error, no request elsewhere`,
        [...errors, ...elsewhere].join('\n'));
  await page.close();
}

// The clipboard refuses: the text is selected for the user to copy.
async function refused(engine) {
  const label = 'clipboard-refused';
  const page = await engine.open(site.fileUrl,
    {width: 1024, init: watchClipboard, initArgs: [true]});
  await runOnce(page, 0, '360');
  await page.click('#results-list > article:first-child .result-copy');
  await page.waitFor(() => /selezionato/.test(document.getElementById('results-said').textContent));
  const got = await page.evaluate(() => {
    const box = document.querySelector('#results-list > article:first-child .result-text');
    return {shown: box.getClientRects().length > 0, focused: document.activeElement === box,
            selected: box.value.slice(box.selectionStart, box.selectionEnd)};
  });
  check(got.shown && got.focused &&
        got.selected === '360 = 2^3 · 3^2 · 5\n\n360 | 2\n180 | 2\n 90 | 2\n 45 | 3\n 15 | 3\n  5 | 5\n  1 |',
        `${label}: the text shown and selected`, `  ${JSON.stringify(got)}`);
  await page.screenshot(path.join(args.out, `panel-${engineName}-${label}.png`));
  // 1 is said in words, with no column.
  const state = await runOnce(page, 1, '1');
  check(same(state.results.map((r) => [r.line, r.open, r.rows.length]),
             [['1 non ha fattori primi.', null, 0], ['360 = 2^3 · 3^2 · 5', false, 7]]) &&
        state.said === '1 non ha fattori primi.',
        '1: no prime factors, said in words', `  ${JSON.stringify(state)}`);
  const {errors} = await page.problems();
  check(errors.length === 0, `${label}: no console error`, errors.join('\n'));
  await page.close();
}

// The table could not be made: the program says so, and the panel nothing.
async function withoutTable(engine) {
  const label = 'table-missing';
  const page = await engine.open(site.fileUrl, {width: 360, test: {workerFault: 'tool-fails'}});
  await waitForTable(page);
  const before = await page.evaluate(() => document.getElementById('results').innerHTML);
  await runOnce(page, 0, '360');
  const output = (await readRun(page, 0)).output.toString();
  check(output.includes('numeriPrimi.txt non e\'  stato trovato') &&
        await page.evaluate(() => document.getElementById('results').innerHTML) === before,
        `${label}: the program's answer leaves the panel as it was`);
  await page.close();
}

try {
  const engine = await openEngine(site, engineName);
  await visit(engine, 'file-1024', site.fileUrl, 1024);
  await visit(engine, 'server-360', site.serverUrl, 360);
  await refused(engine);
  await withoutTable(engine);
} finally {
  await site.close();
}
finish();
