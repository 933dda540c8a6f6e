// What the page's browser tests share: the command line, a scratch folder
// with the page's .zip unpacked, a static server of its files on 127.0.0.1,
// Chromium started with a fresh profile and no host name resolved, a page
// opened with its console watched and every request that would leave the
// page's origin refused and kept, the terminal's screen as text, the
// browser's memory, a paste, and the pass/fail count.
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
  // index.html?csp=<policy> comes with that Content-Security-Policy.
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const name = url.pathname.replace(/^\/$/, '/index.html');
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const headers = {'Content-Type': types[path.extname(file)] || 'application/octet-stream'};
    if (url.searchParams.has('csp')) headers['Content-Security-Policy'] = url.searchParams.get('csp');
    response.writeHead(200, headers);
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

  const browsers = [];
  // Chromium with a fresh profile, no host name resolved but 127.0.0.1
  // (nothing reaches the network by name); extra flags after.
  const launch = async (profile, flags = []) => {
    const browser = await puppeteer.launch({
      executablePath: args.chromium,
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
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
// uncaught page error and failed request collected in errors, and every
// request for another origin than the page's refused and its address kept
// in elsewhere (data: and blob: addresses are the page's own). Before the
// page's scripts run, test, when given, is set as window.primeFactorsTest,
// and init, a function, runs in the page.
export async function openPage(browser, url, width, {test = null, init = null} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width, height: 780});
  const errors = [];
  const elsewhere = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('requestfailed', (r) => {
    if (!elsewhere.includes(r.url())) errors.push(`request failed: ${r.url()}`);
  });
  const origin = new URL(url).origin;  // "null" for file: addresses
  const own = (address) => /^(data|blob):/.test(address) ||
    (origin === 'null' ? address.startsWith('file:') : new URL(address).origin === origin);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (own(request.url())) {
      request.continue();
    } else {
      elsewhere.push(request.url());
      request.abort('blockedbyclient');
    }
  });
  if (test) await page.evaluateOnNewDocument((t) => { window.primeFactorsTest = t; }, test);
  if (init) await page.evaluateOnNewDocument(init);
  await page.goto(url);
  return {page, errors, elsewhere};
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
// The memory of browser's processes together, in MB: the sum of each one's
// private pages, clean and dirty (Linux), where a page's heaps and
// WebAssembly memories are. Shared pages are left out: their share (PSS)
// changes whenever another process that maps them starts or ends.
export function browserMemoryMb(browser) {
  const children = (pid) => {
    let list = [];
    try {
      list = fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(' ').filter(Boolean);
    } catch {
      return [];
    }
    return list.flatMap((child) => [child, ...children(child)]);
  };
  const root = String(browser.process().pid);
  let kb = 0;
  for (const pid of [root, ...children(root)]) {
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      for (const field of ['Private_Clean', 'Private_Dirty']) {
        kb += Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(rollup)[1]);
      }
    } catch {
      // The process ended meanwhile.
    }
  }
  return kb / 1024;
}

// browserMemoryMb once it has settled after garbage collection in page
// (Chromium with --expose-gc): a collected WebAssembly memory is unmapped
// a little later, on another thread, so it is read again, a collection
// before each reading, until two readings 200 ms apart differ by less than
// 2 MB (at most a minute).
export async function settledMemoryMb(page, browser) {
  let last = Infinity;
  for (let tries = 0; tries < 300; tries++) {
    await page.evaluate(() => window.gc());
    const now = browserMemoryMb(browser);
    if (Math.abs(now - last) < 2) return now;
    last = now;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  return last;
}

// Pastes text into the focused element, as a person pastes from the
// clipboard: the terminal takes it whole, line ends and all, at once.
export const paste = (page, text) => page.evaluate((t) => {
  const data = new DataTransfer();
  data.setData('text/plain', t);
  document.activeElement.dispatchEvent(
    new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
}, text);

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
