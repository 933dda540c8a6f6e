// What the page's browser tests share: the command line, a scratch folder
// with the page's .zip unpacked, a static server of its files on 127.0.0.1,
// Chromium started with a fresh profile and no network, a page opened with
// its console watched, the terminal's screen as text, and the pass/fail
// count.
//
//   node <test>.mjs --npm <folder> --zip <web .zip> --chromium <program>
//        --table <numeriPrimi.txt> --out <folder> [-- <reference program ...>]
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

// The options before "--" (each a path), and the words after it.
export function parseArguments(argv = process.argv) {
  const args = {};
  const split = argv.indexOf('--') < 0 ? argv.length : argv.indexOf('--');
  for (let i = 2; i < split; i += 2) {
    args[argv[i].replace(/^--/, '')] = path.resolve(argv[i + 1]);
  }
  return {args, rest: argv.slice(split + 1)};
}

// A scratch folder with the table linked in and the .zip unpacked; the page's
// file:// and http:// addresses; Chromium's launcher. close() ends it all.
export async function openSite(args, name) {
  const require = createRequire(path.join(args.npm, 'package.json'));
  const puppeteer = require('puppeteer-core');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `${name}-`));
  if (args.table) fs.symlinkSync(path.resolve(args.table), path.join(scratch, 'numeriPrimi.txt'));
  const unpacked = path.join(scratch, 'unpacked');
  execFileSync('unzip', ['-q', args.zip, '-d', unpacked]);
  const site = path.join(unpacked, fs.readdirSync(unpacked)[0]);

  const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                 '.css': 'text/css', '.svg': 'image/svg+xml', '.txt': 'text/plain'};
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.replace(/^\/$/, '/index.html');
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

  const browsers = [];
  // Chromium with a fresh profile and no network; extra flags after.
  const launch = async (profile, flags = []) => {
    const browser = await puppeteer.launch({
      executablePath: args.chromium,
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             `--user-data-dir=${path.join(scratch, profile)}`, ...flags],
    });
    browsers.push(browser);
    return browser;
  };
  return {
    scratch, site, server, launch,
    fileUrl: pathToFileURL(path.join(site, 'index.html')).href,
    serverUrl: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      for (const browser of browsers) await browser.close().catch(() => {});
      server.close();
      fs.rmSync(scratch, {recursive: true, force: true});
    },
  };
}

// A new page in browser at url, width px wide, with every console error,
// uncaught page error and failed request collected in errors; prepare(page)
// runs before the page is loaded.
export async function openPage(browser, url, width, prepare = async () => {}) {
  const page = await browser.newPage();
  await page.setViewport({width, height: 780});
  await prepare(page);
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
  await page.goto(url);
  return {page, errors};
}

// The screen's text: wrapped rows joined, each line without trailing blanks
// and with runs of blanks as one (xterm keeps no tabs, only where they led).
export const screenText = (page) => page.evaluate(() => {
  const buffer = window.primeFactorsTerminal.buffer.active;
  const lines = [];
  for (let y = 0; y < buffer.length; y++) {
    const row = buffer.getLine(y);
    const text = row.translateToString(false);
    if (row.isWrapped && lines.length > 0) lines[lines.length - 1] += text;
    else lines.push(text);
  }
  return lines.join('\n');
});
export const plain = (text) => text.split('\n').map((l) => l.replace(/[ \t]+/g, ' ').trimEnd())
  .join('\n').replace(/\n+$/, '');

// What the screen shows of a run: its standard output with each line the
// program read echoed where it waited for it (waits: the output's length at
// each wait).
export function dialogue(output, waits, lines) {
  let screen = '';
  let at = 0;
  waits.forEach((end, k) => {
    screen += output.subarray(at, end).toString();
    at = end;
    if (k < lines.length) screen += lines[k] + '\n';
  });
  return screen + output.subarray(at).toString();
}

// Counts and prints each check; finish() ends the process with the verdict.
export function checker(name) {
  let failures = 0;
  let passes = 0;
  return {
    check(ok, what, detail = '') {
      if (ok) {
        console.log(`ok   ${what}`);
        passes++;
      } else {
        failures++;
        console.log(`FAIL ${what}${detail ? '\n' + detail : ''}`);
      }
    },
    finish() {
      console.log(`${name}: ${passes} passed, ${failures} failed`);
      process.exit(failures === 0 ? 0 : 1);
    },
  };
}

// Pastes text into the focused element, as a browser does (a paste event
// with the text on its clipboard data).
export const paste = (page, text) => page.evaluate((t) => {
  const data = new DataTransfer();
  data.setData('text/plain', t);
  document.activeElement.dispatchEvent(
    new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
}, text);
