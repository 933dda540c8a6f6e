// The page's figures for bench/run --web (bench/web_run.mjs), one round:
// opens the page (a web build's site/) in a browser with a fresh profile (a
// first visit), and gives each figure in milliseconds, by its label. Times
// "after opening" are the page's own clock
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
//   restart_1      a run started with the button: the click to the
//                  program's first read, for the first run from the button
//   restart_2, restart_10  the same for the second and the tenth
//   at_once_10     the tenth run from the button: N typed as at_once, Enter
//                  to the closing request
//   memory_30      the browser's memory after 30 more runs from the button
//                  (each the worst case, pasted), less before them, in MB,
//                  each taken once the page's garbage is collected
//                  (Chromium: private pages of all its processes)
//
// Figures an engine does not give (paint and long-task timing in Firefox,
// long tasks and layout shifts in WebKit, a kept table where the engine keeps
// none for pages from file://) are null.
//
// Each engine is driven as the browser tests drive it, through
// web/testing/engines.mjs, with the browsers the web build found for its
// tests (Chromium and Firefox through puppeteer-core, their requests
// watched, not intercepted; WebKitGTK's MiniBrowser through WebKitWebDriver
// under Xvfb, in a copy of the site, as it writes a copy of index.html
// beside it: each WebDriver session has a profile of its own, kept only
// while it lasts). The watch below runs before the page's scripts.
//
// The worst case's dialogue (N typed at once, then the closing answer) must
// give the bytes the native program gives for the same lines: a round whose
// page writes anything else fails.
//
//   visitFigures({build, engine, n, pause, reference}) resolves to one
//   round's figures, {label: value or null}: build the web build's folder,
//   engine chromium, firefox or webkit, n the worst case, pause the ms
//   before it is typed the second time, reference(input) the native
//   program's output for input (web/testing/reference.mjs).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {programsOf} from '../web/testing/browsers.mjs';
import {startEngine} from '../web/testing/engines.mjs';
import {readRun, waitForEnd, waitForPage, waitForTable} from '../web/testing/page_state.mjs';

const closing = 'Inserire un carattere';
const promptText = 'Inserisci il valore di N:';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs in the page before its scripts: long tasks, layout shifts, and the
// time of each Enter and of each closing request that reaches the log.
function watch(closingText, promptText) {
  const seen = {longTasks: [], shift: 0, enters: [], heard: [], shown: null, again: []};
  window.benchSeen = seen;
  document.addEventListener('click', (e) => {
    if (e.target instanceof Element && e.target.closest('#again')) seen.again.push(performance.now());
  }, true);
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

export async function visitFigures({build, engine, n, pause, reference}) {
  const programs = programsOf(build);
  const npm = path.join(build, 'web', 'npm');
  const site = path.join(build, 'web', 'site');
  const figures = {};
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web_page-'));
  // WebKit's copy of the site.
  const folder = engine === 'webkit' ? path.join(profile, 'site') : site;
  if (engine === 'webkit') fs.cpSync(site, folder, {recursive: true, dereference: true});
  const url = pathToFileURL(path.join(folder, 'index.html')).href;
  const browser = await startEngine(engine, {programs: {...programs, npm}, scratch: profile,
                                             folder});
  try {
    const page = await browser.open(url, {width: 1000, requests: 'watch', init: watch,
                                          initArgs: [closing, promptText]});
    // The page's record of run r (window.primeFactorsPage.runs): its
    // times.
    const record = (r) => readRun(page, r);
    // Until run r has read reads lines, timed timings of them, and, if
    // waiting, waits for the next.
    const waitFor = (r, {reads = 1, timings = 0, waiting = true}) => waitForPage(
      page, {run: r, reads, timings, waiting});
    const endRun = async () => {
      await page.type('x');
      await page.press('Enter');
      await waitForEnd(page);
    };

    // Run 0: N = 2 at once, at the first prompt.
    await waitFor(0, {});
    await page.type('2');
    await page.press('Enter');
    await waitFor(0, {reads: 2, waiting: false});
    const polled = await page.evaluate(() => performance.now());
    const first = await record(0);
    figures.answer_2 = (first.waitTimes && first.waitTimes[1]) ?? polled;
    const prompt = first.promptMs;
    figures.prompt = prompt;
    const shown = await page.evaluate(() => window.benchSeen.shown);
    figures.prompt_shown = shown;
    await endRun();

    // Run r, from the button: the click to the program's first read (each
    // click on the button is one run's start).
    const restart = async (r) => {
      const clicks = await page.evaluate(() => window.benchSeen.again);
      return (await record(r)).promptMs - clicks[r - 1];
    };
    // N typed digit by digit, as a person types it.
    const typeN = async () => {
      for (const digit of n) {
        await page.type(digit);
        await sleep(30);
      }
    };
    // Enter in run r: the time from it to the closing request.
    const enter = async (r) => {
      await page.press('Enter');
      await waitFor(r, {timings: 1});
      return (await record(r)).timings[0];
    };

    // Runs 1 and 2: N at once and after a pause.
    for (const [r, kind, wait] of [[1, 'at_once', 0], [2, 'after_pause', Number(pause)]]) {
      await page.click('#again');
      await waitFor(r, {});
      figures[`restart_${r}`] = await restart(r);
      await sleep(wait);
      const typing = await page.evaluate(() => performance.now());
      await typeN();
      const typed = await page.evaluate(() => performance.now());
      const heardBefore = await page.evaluate(() => window.benchSeen.heard.length);
      figures[kind] = await enter(r);
      if (kind === 'at_once') {
        await page.waitFor((k) => window.benchSeen.heard.length > k, heardBefore);
        figures.heard = await page.evaluate(() => {
          const seen = window.benchSeen;
          return seen.heard[seen.heard.length - 1] - seen.enters[seen.enters.length - 1];
        });
        figures.long_typing = await page.evaluate((from, to) => {
          const tasks = window.benchSeen.longTasks.filter(([start]) => start >= from && start < to);
          return Math.max(0, ...tasks.map(([, d]) => d));
        }, typing, typed);
      }
      await endRun();
      if (kind === 'at_once') {
        // The dialogue, byte for byte the native program's.
        const {output} = await record(r);
        const want = reference(`${n}\nx\n`);
        if (!output.equals(want)) {
          throw new Error(`${engine}: the page's dialogue differs from the native program's\n` +
                          `  native ${JSON.stringify(want.toString())}\n` +
                          `  page   ${JSON.stringify(output.toString())}`);
        }
      }
    }
    // Runs 3 to 32 from the button, each the worst case and its closing
    // answer pasted at once, but the tenth, typed as at_once.
    // The browser's memory once the page's garbage is collected (Chromium).
    const memory = async () => {
      const cdp = await page.chromium.cdp();
      await cdp.send('HeapProfiler.collectGarbage');
      await cdp.detach();
      return browser.chromium.memoryMb();
    };
    const memoryBefore = browser.chromium ? await memory() : null;
    const want = reference(`${n}\nx\n`);
    for (let r = 3; r <= 32; r++) {
      await page.click('#again');
      await waitFor(r, {});
      if (r === 10) {
        figures.restart_10 = await restart(r);
        await typeN();
        figures.at_once_10 = await enter(r);
        await endRun();
      } else {
        await page.paste(`${n}\nx\n`);
        await waitForEnd(page);
      }
      const {output} = await record(r);
      if (!output.equals(want)) {
        throw new Error(`${engine}: run ${r}'s dialogue differs from the native program's\n` +
                        `  page   ${JSON.stringify(output.toString())}`);
      }
    }
    figures.memory_30 = browser.chromium ? await memory() - memoryBefore : null;

    const seen = await page.evaluate(() => window.benchSeen);
    const paint = await page.evaluate(() => {
      const entry = performance.getEntriesByName('first-contentful-paint')[0];
      return entry ? entry.startTime : null;
    });
    figures.first_paint = paint;
    // Long tasks and layout shifts in Chromium only.
    const chromium = engine === 'chromium';
    figures.long_start = chromium
      ? Math.max(0, ...seen.longTasks.filter(([start]) => start < Math.max(prompt, shown ?? 0))
        .map(([, d]) => d))
      : null;
    if (!chromium) figures.long_typing = null;
    figures.shift = chromium ? seen.shift : null;
    figures.table = await page.evaluate(() => window.primeFactorsPage.tableMs);
    // The next visit, once the table is kept.
    await page.waitFor(() => window.primeFactorsTable.storage.saved !== undefined);
    await page.openAgain();
    await waitForTable(page);
    figures.table_kept = await page.evaluate(() =>
      (window.primeFactorsTable.storage.source === 'stored' ? window.primeFactorsPage.tableMs
        : null));
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  return figures;
}
