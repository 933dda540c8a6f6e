// Lighthouse's figures of the page for bench/run --web: serves a web build's
// site/ from 127.0.0.1, gzipped as common static hosts serve it, and runs
// Lighthouse (bench/web/package.json, its default mobile preset) ROUNDS
// times on it in headless Chromium, each time in a fresh profile. Prints one
// line per score (0-100) and per metric (ms, or the layout shift as a
// number): its label, then the value of each round.
//
//   node web_lighthouse.mjs <lighthouse npm folder> <web npm folder> <site folder> <rounds>
import {createRequire} from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import zlib from 'node:zlib';

const [lighthouseFolder, npmFolder, siteFolder, rounds] = process.argv.slice(2);
const site = path.resolve(siteFolder);
const require = createRequire(path.join(path.resolve(npmFolder), 'package.json'));
const puppeteer = require('puppeteer-core');
const {default: lighthouse} = await import(pathToFileURL(
  path.resolve(lighthouseFolder, 'node_modules/lighthouse/core/index.js')).href);

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
               '.css': 'text/css; charset=utf-8', '.svg': 'image/svg+xml',
               '.txt': 'text/plain; charset=utf-8'};
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  const file = path.join(site, name === '/' ? 'index.html' : path.normalize(name));
  if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    response.writeHead(404).end();
    return;
  }
  const body = fs.readFileSync(file);
  const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '');
  response.writeHead(200, {
    'content-type': types[path.extname(file)] || 'application/octet-stream',
    'cache-control': 'no-cache',
    ...(gzip ? {'content-encoding': 'gzip'} : {}),
  });
  response.end(gzip ? zlib.gzipSync(body) : body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/index.html`;

const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const metrics = ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time',
                 'cumulative-layout-shift', 'speed-index', 'interactive'];
const figures = Object.fromEntries([...categories, ...metrics].map((k) => [k, []]));
try {
  for (let round = 0; round < Number(rounds); round++) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web_lighthouse-'));
    const browser = await puppeteer.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--remote-debugging-port=0', `--user-data-dir=${profile}`],
    });
    try {
      const port = Number(new URL(browser.wsEndpoint()).port);
      const result = await lighthouse(url, {port, output: 'json', logLevel: 'error',
                                            onlyCategories: categories});
      const {lhr} = result;
      if (lhr.runtimeError) throw new Error(`Lighthouse: ${lhr.runtimeError.message}`);
      for (const c of categories) figures[c].push(Math.round(lhr.categories[c].score * 100));
      for (const m of metrics) figures[m].push(lhr.audits[m].numericValue);
    } finally {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    }
  }
} finally {
  server.close();
}
for (const [label, values] of Object.entries(figures)) {
  console.log(label, ...values.map((v) => (label === 'cumulative-layout-shift' ? v.toFixed(4)
    : Number.isInteger(v) ? String(v) : v.toFixed(1))));
}
