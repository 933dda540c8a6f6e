// The page's figures for bench/run --web: opens the page (a web build's
// site/) ROUNDS times in a browser, each time in a fresh profile (a first
// visit), and prints one line per figure: its label, then the milliseconds of
// each round. Times "after opening" are the page's own clock
// (performance.now, which starts when the navigation to the page starts).
// After the first visit the page is opened again in the same profile, with
// the table kept from the first (web/src/storage.js).
//
//   first_paint    the first paint with content (Chromium's paint timing)
//   prompt         the program's first read of its input (its prompt written)
//   prompt_shown   its prompt on the terminal's screen (the text of xterm's
//                  rows in the page, which paints it at its next frame)
//   table          the table ready (window.primeFactorsPage.tableMs)
//   table_kept     the same at the next visit, the table kept
//   answer_2       N = 2 typed as soon as the program reads: its answer
//                  written (the program's next read), after opening
//   long_start     the longest task from opening to the first prompt on the
//                  terminal's screen (or the program's first read, if later)
//   long_typing    the longest task while N is typed digit by digit
//   shift          the page's layout shift, summed (a number, not ms)
//   at_once        N typed as soon as the program reads: Enter to the
//                  program's closing request (the page's own record)
//   after_pause    the same, typed after a pause of <pause ms>, once the
//                  page has touched the program's memory
//   heard          Enter to the closing request in what assistive technology
//                  reads: the page's log (#output-log), or, on a page without
//                  one, xterm's accessibility tree
//
// Figures an engine does not give (paint and long-task timing in Firefox)
// are printed as "-".
//
//   node web_page.mjs <npm folder> <site folder> <rounds> <N> <pause ms> [chromium|firefox]
import {createRequire} from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const [npmFolder, site, rounds, n, pause, engine = 'chromium'] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(npmFolder), 'package.json'));
const puppeteer = require('puppeteer-core');
const url = pathToFileURL(path.resolve(site, 'index.html')).href;
const closing = 'Inserire un carattere';
const promptText = 'Inserisci il valore di N:';

// Runs in the page before its scripts: long tasks, layout shifts, and the
// time of each Enter and of each closing request that reaches the log.
function watch(closingText, promptText) {
  const seen = {longTasks: [], shift: 0, enters: [], heard: [], shown: null};
  window.benchSeen = seen;
  for (const [type, take] of [
    ['longtask', (e) => seen.longTasks.push([e.startTime, e.duration])],
    ['layout-shift', (e) => { if (!e.hadRecentInput) seen.shift += e.value; }],
  ]) {
    try {
      new PerformanceObserver((list) => list.getEntries().forEach(take))
        .observe({type, buffered: true});
    } catch {
      // Not in this engine.
    }
  }
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') seen.enters.push(performance.now());
  }, true);
  const count = (text) => text.split(closingText).length - 1;
  const attach = () => {
    const region = document.getElementById('output-log') ||
      document.querySelector('.xterm-accessibility-tree');
    if (!region) {
      requestAnimationFrame(attach);
      return;
    }
    // A new run clears the screen, so each closing request is counted as it
    // comes rather than from the text's total.
    let last = 0;
    new MutationObserver(() => {
      const now = count(region.textContent);
      if (now > last) seen.heard.push(performance.now());
      last = now;
    }).observe(region, {childList: true, subtree: true, characterData: true});
  };
  document.addEventListener('DOMContentLoaded', attach);
  document.addEventListener('DOMContentLoaded', () => {
    const box = document.getElementById('terminal');
    const shown = new MutationObserver(() => {
      if (!box.textContent.includes(promptText)) return;
      seen.shown = performance.now();
      shown.disconnect();
    });
    shown.observe(box, {childList: true, subtree: true, characterData: true});
  });
}

const figures = {first_paint: [], prompt: [], prompt_shown: [], table: [], answer_2: [], long_start: [],
                 long_typing: [], shift: [], at_once: [], after_pause: [], heard: [],
                 table_kept: []};
for (let round = 0; round < Number(rounds); round++) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web_page-'));
  const browser = engine === 'firefox'
    ? await puppeteer.launch({browser: 'firefox', executablePath: '/usr/bin/firefox-esr',
                              headless: true, userDataDir: profile})
    : await puppeteer.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             `--user-data-dir=${profile}`],
    });
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1000, height: 780});
    await page.evaluateOnNewDocument(watch, closing, promptText);
    await page.goto(url, {timeout: 120000});
    const record = (r, expression) => page.evaluate(
      new Function('r', `const x = window.primeFactorsPage.runs.find((y) => y.number === r);
                         return ${expression};`), r);
    const waitFor = (r, expression) => page.waitForFunction(
      new Function('r', `const x = window.primeFactorsPage &&
                           window.primeFactorsPage.runs.find((y) => y.number === r);
                         return x !== undefined && (${expression});`), {timeout: 60000}, r);
    const endRun = async () => {
      await page.keyboard.type('x');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.body.dataset.state === 'ended');
    };

    // Run 0: N = 2 at once, at the first prompt.
    await waitFor(0, 'x.waiting');
    await page.keyboard.type('2');
    await page.keyboard.press('Enter');
    await waitFor(0, 'x.waits.length > 1');
    const polled = await page.evaluate(() => performance.now());
    figures.answer_2.push((await record(0, 'x.waitTimes && x.waitTimes[1]')) ?? polled);
    const prompt = await record(0, 'x.promptMs');
    figures.prompt.push(prompt);
    const shown = await page.evaluate(() => window.benchSeen.shown);
    figures.prompt_shown.push(shown);
    await endRun();

    // Runs 1 and 2: N at once and after a pause.
    for (const [r, kind, wait] of [[1, 'at_once', 0], [2, 'after_pause', Number(pause)]]) {
      await page.click('#again');
      await waitFor(r, 'x.waiting');
      await new Promise((resolve) => setTimeout(resolve, wait));
      const typing = await page.evaluate(() => performance.now());
      for (const digit of n) await page.keyboard.type(digit, {delay: 30});
      const typed = await page.evaluate(() => performance.now());
      const heardBefore = await page.evaluate(() => window.benchSeen.heard.length);
      await page.keyboard.press('Enter');
      await waitFor(r, 'x.timings.length > 0 && x.waiting');
      figures[kind].push(await record(r, 'x.timings[0]'));
      if (kind === 'at_once') {
        await page.waitForFunction((k) => window.benchSeen.heard.length > k, {timeout: 60000},
                                   heardBefore);
        figures.heard.push(await page.evaluate(() => {
          const seen = window.benchSeen;
          return seen.heard[seen.heard.length - 1] - seen.enters[seen.enters.length - 1];
        }));
        figures.long_typing.push(await page.evaluate((from, to) => {
          const tasks = window.benchSeen.longTasks.filter(([start]) => start >= from && start < to);
          return Math.max(0, ...tasks.map(([, d]) => d));
        }, typing, typed));
      }
      await endRun();
    }
    const seen = await page.evaluate(() => window.benchSeen);
    const paint = await page.evaluate(() =>
      performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? null);
    figures.first_paint.push(paint);
    figures.long_start.push(engine === 'firefox' ? null
      : Math.max(0, ...seen.longTasks.filter(([start]) => start < Math.max(prompt, shown ?? 0))
        .map(([, d]) => d)));
    if (engine === 'firefox') figures.long_typing[figures.long_typing.length - 1] = null;
    figures.shift.push(engine === 'firefox' ? null : seen.shift);
    figures.table.push(await page.evaluate(() => window.primeFactorsPage.tableMs));
    // The next visit, once the table is kept.
    await page.waitForFunction(() => window.primeFactorsTable.storage.saved !== undefined,
                               {timeout: 60000});
    await page.goto('about:blank');
    await page.goto(url, {timeout: 120000});
    await page.waitForFunction(() => document.body.dataset.state !== 'table', {timeout: 60000});
    figures.table_kept.push(await page.evaluate(() => window.primeFactorsPage.tableMs));
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}
for (const [label, values] of Object.entries(figures)) {
  console.log(label, ...values.map((v) => (v === null || v === undefined ? '-'
    : label === 'shift' ? v.toFixed(4) : v.toFixed(1))));
}
