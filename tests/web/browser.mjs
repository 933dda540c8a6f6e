// What the page's browser tests share: the command line, a scratch folder
// with the page's .zip unpacked and served on 127.0.0.1, Chromium started
// with a fresh profile, a page opened with its console watched and every
// request that would leave the page's origin refused and kept, the
// terminal's screen as text, the browser's memory, a paste, and the
// pass/fail count. Below those, one small interface to a page in any of
// three engines (openEngine): Chromium and Firefox through puppeteer-core,
// WebKitGTK through WebDriver. What bench/ needs as well lives in
// web/testing/: the browsers' start and the scripts run in the page
// (browsers.mjs), the static server (server.mjs) and the reference
// program's output (reference.mjs), the last two exported here too.
//
//   node <test>.mjs --npm <folder> --zip <web .zip> --chromium <program>
//        [--firefox <program>] [--webkit <MiniBrowser>]
//        [--webkit-driver <WebKitWebDriver>] [--xvfb-run <program>]
//        [--engine chromium|firefox|webkit]
//        --table <numeriPrimi.txt> --out <folder> [-- <reference program ...>]
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {launchChromium, launchFirefox, pasteInPage, puppeteerOf, recordErrors, startWebKit,
        terminalText, waitMs} from '../../web/testing/browsers.mjs';
import {staticServer} from '../../web/testing/server.mjs';

export {referenceProgram} from '../../web/testing/reference.mjs';
export {typeAsPhone} from '../../web/testing/browsers.mjs';
export {staticServer};

// The options before "--" (each a path, but --engine's name), and the
// words after it.
export function parseArguments(argv = process.argv) {
  const args = {};
  const split = argv.indexOf('--') < 0 ? argv.length : argv.indexOf('--');
  for (let i = 2; i < split; i += 2) {
    const name = argv[i].replace(/^--/, '');
    args[name] = name === 'engine' ? argv[i + 1] : path.resolve(argv[i + 1]);
  }
  return {args, rest: argv.slice(split + 1)};
}

// A scratch folder with the table linked in and the .zip unpacked; the page's
// file:// and http:// addresses; Chromium's launcher. close() ends it all.
export async function openSite(args, name) {
  const puppeteer = puppeteerOf(args.npm);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `${name}-`));
  if (args.table) fs.symlinkSync(path.resolve(args.table), path.join(scratch, 'numeriPrimi.txt'));
  const unpacked = path.join(scratch, 'unpacked');
  execFileSync('unzip', ['-q', args.zip, '-d', unpacked]);
  const site = path.join(unpacked, fs.readdirSync(unpacked)[0]);
  const server = staticServer();
  const serverUrl = await server.start(site);

  const browsers = [];
  // Chromium with a fresh profile of the scratch folder; extra flags after.
  const launch = async (profile, flags = []) => {
    const browser = await launchChromium(puppeteer, args.chromium, path.join(scratch, profile),
                                         flags);
    browsers.push(browser);
    return browser;
  };
  return {
    args, scratch, site, server, launch, puppeteer,
    keep: (browser) => browsers.push(browser),  // closed with the site
    fileUrl: pathToFileURL(path.join(site, 'index.html')).href,
    serverUrl,
    async close() {
      for (const browser of browsers) await browser.close().catch(() => {});
      await server.stop();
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
  // Generous: the machine may be loaded.
  await named(`loading ${url}`, page.goto(url, {timeout: 120000}));
  return {page, errors, elsewhere};
}

export const screenText = (page) => page.evaluate(terminalText);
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

export const paste = (page, text) => page.evaluate(pasteInPage, text);

export const plain = (text) => text.split('\n').map((l) => l.replace(/[ \t]+/g, ' ').trimEnd())
  .join('\n').replace(/\n+$/, '');

// axeChecker(npm) gives axeViolations(page): axe-core's (from npm's
// node_modules) violations on the page as it is now, one line each; axe is put
// into the page (by the driver, as the page's policy allows no other script)
// the first time. Every rule runs. preload is off: opened from a file, the
// page's stylesheets cannot be read through the CSSOM, and axe would fetch
// them again, which a page opened from a file may not do (Chromium refuses
// fetch() of file: addresses) and the test would count as an error; only
// css-orientation-lock needs them, and the page locks no orientation.
export function axeChecker(npm) {
  const axeSource = fs.readFileSync(
    createRequire(path.join(npm, 'package.json')).resolve('axe-core/axe.min.js'), 'utf8');
  return async (page) => {
    if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
      await page.evaluate(new Function(`${axeSource}\n;`));
    }
    return page.evaluate(() => window.axe.run(document, {resultTypes: ['violations'], preload: false})
      .then(({violations}) => violations.map((v) => `${v.id} (${v.impact}): ${v.help}: ` +
        v.nodes.map((node) => node.target.join(' ')).join(', '))));
  };
}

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

// promise, or, should it fail (a wait that timed out, say), an error that
// names the step it was for: what.
export const named = (what, promise) => promise.catch((error) => {
  throw new Error(`${what}: ${error && error.message || error}`, {cause: error});
});

// Counts and prints each check; attempt(what, fn) runs a part of the test,
// fn, and when it throws counts that as a failed check and goes on, so that
// one part's failure hides no later part's checks (true when it did not
// throw); finish() ends the process with the verdict.
export function checker(name) {
  let failures = 0;
  let passes = 0;
  const check = (ok, what, detail = '') => {
    if (ok) {
      console.log(`ok   ${what}`);
      passes++;
    } else {
      failures++;
      console.log(`FAIL ${what}${detail ? '\n' + detail : ''}`);
    }
  };
  return {
    check,
    async attempt(what, fn) {
      try {
        await fn();
        return true;
      } catch (error) {
        check(false, `${what}: stopped`, `  ${error && error.stack || error}`);
        return false;
      }
    },
    finish() {
      console.log(`${name}: ${passes} passed, ${failures} failed`);
      process.exit(failures === 0 ? 0 : 1);
    },
  };
}

// --- One interface, three engines -------------------------------------------
// openEngine(site, name) starts an engine; its open(url, {width, test,
// init}) opens a page, whose every method is the same in each engine:
//
//   evaluate(fn, ...args)  fn(...args) in the page (a function, or a promise
//                          of one), its value as JSON
//   waitFor(fn, ...args)   until fn(...args) is true in the page, polled
//   type(text), press(key) keys typed into the focused element ('Enter')
//   paste(text)            a paste into the focused element
//   click(selector)        a pointer's click on the element
//   screenText()           the terminal's screen (screenText above)
//   screenshot(file)       a PNG of the window
//   problems()             {errors, elsewhere}: console errors, uncaught
//                          errors and rejections, failed loads and refusals
//                          of the page's Content-Security-Policy; addresses
//                          of another origin than the page's
//   close()
//
// Before the page's scripts run, each engine installs recordErrors, which
// keeps in the page what went wrong even where the driver cannot read the
// console (classic WebDriver): uncaught errors and rejections, elements that
// failed to load and every securitypolicyviolation event.
export const engineNames = ['chromium', 'firefox', 'webkit'];

export async function openEngine(site, name) {
  const start = {chromium: startChromium, firefox: startFirefox,
                 webkit: (site) => startWebKit(site.args, site.site)}[name];
  if (!start) throw new Error(`no engine named ${name}: ${engineNames.join(', ')}`);
  const engine = await start(site);
  site.keep(engine);
  return engine;
}

// Chromium and Firefox: puppeteer-core's page (openPage above: requests
// elsewhere refused), Chromium over CDP, Firefox over WebDriver BiDi.
// Each launch has a fresh profile of its own.
let launches = 0;
async function startChromium(site) {
  return puppeteerEngine('chromium', await site.launch(`profile-chromium-${launches++}`));
}

async function startFirefox(site) {
  const browser = await launchFirefox(site.puppeteer, site.args.firefox,
                                      path.join(site.scratch, `profile-firefox-${launches++}`));
  return puppeteerEngine('firefox', browser);
}

function puppeteerEngine(name, browser) {
  return {
    name,
    async open(url, {width = 1024, test = null, init = null} = {}) {
      const recorded = `(${recordErrors})(false);` + (init ? `(${init})();` : '');
      const {page, errors, elsewhere} = await openPage(browser, url, width,
        {test, init: recorded});
      return {
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        waitFor: (fn, ...args) => named(`waited ${waitMs} ms in vain for ${fn}`,
          page.waitForFunction(fn, {timeout: waitMs, polling: 50}, ...args)),
        type: (text) => page.keyboard.type(text),
        press: (key) => page.keyboard.press(key),
        paste: (text) => paste(page, text),
        click: (selector) => page.click(selector),
        screenText: () => screenText(page),
        screenshot: (file) => page.screenshot({path: file}),
        async problems() {
          const recorded = await page.evaluate(() => window.pageTestErrors || ['no record of errors']);
          return {errors: [...errors, ...recorded], elsewhere: [...elsewhere]};
        },
        close: () => page.close(),
      };
    },
    close: () => browser.close(),
  };
}
