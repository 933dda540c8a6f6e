// The page's figures for bench/run --web: opens the page (web build's site/)
// in headless Chromium ROUNDS times, each time in a fresh profile, and takes
// from the page's own clock (performance.now, which starts when the
// navigation to the page starts) when the table was ready and when the
// program first read its standard input (its prompt then written to the
// terminal, which xterm paints at its next frame), and the time from Enter
// to the program's closing request for N, typed twice per round: once as
// soon as the program reads, and once after a pause like a person's typing,
// by which time the page has touched the program's memory. Then the page is
// opened again in the same profile, and when the table was ready is taken
// once more: the table kept from the first visit (web/src/storage.js).
// Prints one line per figure: label, then the milliseconds of each round.
//
//   node web_page.mjs <npm folder> <site folder> <rounds> <N> <pause ms>
import {createRequire} from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const [npmFolder, site, rounds, n, pause] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(npmFolder), 'package.json'));
const puppeteer = require('puppeteer-core');
const url = pathToFileURL(path.resolve(site, 'index.html')).href;

const figures = {prompt: [], table: [], at_once: [], after_pause: [], table_kept: []};
for (let round = 0; round < Number(rounds); round++) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web_page-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           `--user-data-dir=${profile}`],
  });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    for (const [kind, wait] of [['at_once', 0], ['after_pause', Number(pause)]]) {
      if (kind !== 'at_once') {
        await page.click('#again');
      }
      // Run r's record: the page keeps the last few runs', each numbered.
      const run = await page.evaluate(() => window.primeFactorsPage.runCount - 1);
      await page.waitForFunction((r) => document.body.dataset.state === 'running' &&
        window.primeFactorsPage.runs.find((x) => x.number === r)?.waiting, {}, run);
      await new Promise((resolve) => setTimeout(resolve, wait));
      await page.keyboard.type(n);
      await page.keyboard.press('Enter');
      await page.waitForFunction((r) => {
        const x = window.primeFactorsPage.runs.find((y) => y.number === r);
        return x.timings.length > 0 && x.waiting;
      }, {timeout: 60000}, run);
      figures[kind].push(await page.evaluate(
        (r) => window.primeFactorsPage.runs.find((x) => x.number === r).timings[0], run));
      await page.keyboard.type('x');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.body.dataset.state === 'ended');
    }
    figures.table.push(await page.evaluate(() => window.primeFactorsPage.tableMs));
    figures.prompt.push(await page.evaluate(
      () => window.primeFactorsPage.runs.find((x) => x.number === 0).promptMs));
    // The next visit, once the table is kept.
    await page.waitForFunction(() => window.primeFactorsTable.storage.saved !== undefined,
                               {timeout: 60000});
    await page.goto('about:blank');
    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.state !== 'table', {timeout: 60000});
    figures.table_kept.push(await page.evaluate(() => window.primeFactorsPage.tableMs));
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}
for (const [label, values] of Object.entries(figures)) {
  console.log(label, ...values.map((v) => v.toFixed(1)));
}
