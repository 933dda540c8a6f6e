// Lighthouse's figures of the page for bench/run --web (bench/web_run.mjs):
// serves a web build's site/ from 127.0.0.1, gzipped as common static hosts
// serve it (web/testing/server.mjs), and runs Lighthouse (bench/web/
// package.json, its default mobile preset) ROUNDS times on it in headless
// Chromium (web/testing/browsers.mjs), each time in a fresh profile. Gives
// each score (0-100) and metric (ms, or the layout shift as a number) by its
// label: the value of each round.
//
//   lighthouseFigures({lighthouse, build, rounds}): lighthouse the folder
//   Lighthouse is installed in, build the web build's folder
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {launchChromium, programsOf, puppeteerOf} from '../web/testing/browsers.mjs';
import {staticServer} from '../web/testing/server.mjs';

export const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
export const metrics = ['first-contentful-paint', 'largest-contentful-paint',
                        'total-blocking-time', 'cumulative-layout-shift', 'speed-index',
                        'interactive'];

export async function lighthouseFigures({lighthouse: folder, build, rounds}) {
  const {default: lighthouse} = await import(pathToFileURL(
    path.resolve(folder, 'node_modules/lighthouse/core/index.js')).href);
  const puppeteer = puppeteerOf(path.join(build, 'web', 'npm'));
  const {chromium} = programsOf(build);
  const server = staticServer({gzip: true, headers: {'Cache-Control': 'no-cache'}});
  const url = `${await server.start(path.join(build, 'web', 'site'))}index.html`;
  const figures = Object.fromEntries([...categories, ...metrics].map((k) => [k, []]));
  try {
    for (let round = 0; round < rounds; round++) {
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web_lighthouse-'));
      const browser = await launchChromium(puppeteer, chromium, profile,
                                           ['--remote-debugging-port=0']);
      try {
        const port = Number(new URL(browser.wsEndpoint()).port);
        const {lhr} = await lighthouse(url, {port, output: 'json', logLevel: 'error',
                                             onlyCategories: categories});
        if (lhr.runtimeError) throw new Error(`Lighthouse: ${lhr.runtimeError.message}`);
        for (const c of categories) figures[c].push(Math.round(lhr.categories[c].score * 100));
        for (const m of metrics) figures[m].push(lhr.audits[m].numericValue);
      } finally {
        await browser.close();
        fs.rmSync(profile, {recursive: true, force: true});
      }
    }
  } finally {
    await server.stop();
  }
  return figures;
}
