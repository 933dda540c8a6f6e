// What the page's browser tests share: the command line, a scratch folder
// with the page's .zip unpacked, a static server of its files on 127.0.0.1,
// Chromium started with a fresh profile and no host name resolved, a page
// opened with its console watched and every request that would leave the
// page's origin refused and kept, the terminal's screen as text, the
// browser's memory, a paste, and the pass/fail count. Below those, one small
// interface to a page in any of three engines (openEngine): Chromium and
// Firefox through puppeteer-core, WebKitGTK through WebDriver.
//
//   node <test>.mjs --npm <folder> --zip <web .zip> --chromium <program>
//        [--firefox <program>] [--webkit <MiniBrowser>]
//        [--webkit-driver <WebKitWebDriver>] [--xvfb-run <program>]
//        [--engine chromium|firefox|webkit]
//        --table <numeriPrimi.txt> --out <folder> [-- <reference program ...>]
import {execFileSync, spawn} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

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
    args, scratch, site, server, launch, puppeteer,
    keep: (browser) => browsers.push(browser),  // closed with the site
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
  // Generous: the machine may be loaded.
  await named(`loading ${url}`, page.goto(url, {timeout: 120000}));
  return {page, errors, elsewhere};
}

// The screen's text: wrapped rows joined, each line without trailing blanks
// and with runs of blanks as one (xterm keeps no tabs, only where they led).
function terminalText() {
  const buffer = window.primeFactorsTerminal.buffer.active;
  const lines = [];
  for (let y = 0; y < buffer.length; y++) {
    const row = buffer.getLine(y);
    const text = row.translateToString(false);
    if (row.isWrapped && lines.length > 0) lines[lines.length - 1] += text;
    else lines.push(text);
  }
  return lines.join('\n');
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

// Pastes text into the focused element, as a person pastes from the
// clipboard: the terminal takes it whole, line ends and all, at once.
// Firefox's ClipboardEvent keeps a DataTransfer of its own, empty, in place
// of the one given: the event is then given the data as a property of its own.
function pasteInPage(text) {
  const data = new DataTransfer();
  data.setData('text/plain', text);
  const event = new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true});
  if (!event.clipboardData || event.clipboardData.getData('text/plain') !== text) {
    Object.defineProperty(event, 'clipboardData', {value: data});
  }
  document.activeElement.dispatchEvent(event);
}
export const paste = (page, text) => page.evaluate(pasteInPage, text);

// Types text into the focused element over the DevTools protocol (cdp, a
// CDP session of the page) as a phone's keyboard sends it, way:
//   keys229      each character: a keydown with key code 229
//                ("Unidentified"), the character inserted, a keyup 229
//   composition  the text composed character by character (keydown 229,
//                the composition so far, keyup 229), committed whole
//   insert       each character inserted alone, without a key (dictation)
// with gap ms between two characters, and after the last.
const key229 = (type) => ({type, key: 'Unidentified', code: '', windowsVirtualKeyCode: 229,
                           nativeVirtualKeyCode: 229});
export async function typeAsPhone(cdp, way, text, gap = 0) {
  const pause = () => (gap > 0 ? new Promise((resolve) => setTimeout(resolve, gap)) : null);
  for (let i = 0; i < text.length; i++) {
    if (i > 0) await pause();
    if (way === 'keys229') {
      await cdp.send('Input.dispatchKeyEvent', key229('rawKeyDown'));
      await cdp.send('Input.insertText', {text: text[i]});
      await cdp.send('Input.dispatchKeyEvent', key229('keyUp'));
    } else if (way === 'composition') {
      const so = text.slice(0, i + 1);
      await cdp.send('Input.dispatchKeyEvent', key229('rawKeyDown'));
      await cdp.send('Input.imeSetComposition', {text: so, selectionStart: so.length,
                                                 selectionEnd: so.length});
      await cdp.send('Input.dispatchKeyEvent', key229('keyUp'));
      if (i === text.length - 1) await cdp.send('Input.insertText', {text: so});
    } else {
      await cdp.send('Input.insertText', {text: text[i]});
    }
  }
  await pause();
}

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
const waitMs = 120000;  // generous: the machine may be loaded

function recordErrors(watchConsole) {
  const record = [];
  window.pageTestErrors = record;
  addEventListener('error', (event) => {
    if (event instanceof ErrorEvent) {
      record.push(`uncaught: ${event.message} (${event.filename}:${event.lineno})`);
    } else if (event.target instanceof Element) {
      const {tagName, src, href} = event.target;
      record.push(`failed to load: <${tagName.toLowerCase()}> ${src || href || ''}`);
    }
  }, true);
  addEventListener('unhandledrejection', (event) => {
    record.push(`unhandled rejection: ${event.reason && event.reason.stack || event.reason}`);
  });
  addEventListener('securitypolicyviolation', (event) => {
    record.push(`Content-Security-Policy: ${event.effectiveDirective} refused ` +
                `${event.blockedURI || '(inline)'} at ${event.sourceFile}:${event.lineNumber}`);
  }, true);
  if (watchConsole) {
    const error = console.error;
    console.error = (...words) => {
      record.push(`console error: ${words.join(' ')}`);
      error.apply(console, words);
    };
  }
}

// The addresses the page loaded that are not of its origin (data: and blob:
// are its own), as the browser's resource timing lists them.
function loadedElsewhere() {
  const origin = location.origin;
  return performance.getEntriesByType('resource').map((entry) => entry.name)
    .filter((address) => !/^(data|blob):/.test(address) &&
      !(origin === 'null' ? address.startsWith('file:') : new URL(address).origin === origin));
}

export async function openEngine(site, name) {
  const start = {chromium: startChromium, firefox: startFirefox, webkit: startWebKit}[name];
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
  const browser = await site.puppeteer.launch({
    browser: 'firefox', executablePath: site.args.firefox, headless: true,
    userDataDir: path.join(site.scratch, `profile-firefox-${launches++}`),
  });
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

// WebKitGTK: its MiniBrowser driven by WebKitWebDriver, under Xvfb
// (xvfb-run), through selenium-webdriver. Classic WebDriver runs no script
// before a page's own and reads no console, so the page is opened from a
// copy of its index.html, beside it, whose first element is a script of the
// test's: recordErrors (console.error included), then test and init.
// Requests elsewhere cannot be refused here; the page's policy refuses them
// (a violation, recorded), and the resource timing lists any that was made.
async function startWebKit(site) {
  const require = createRequire(path.join(site.args.npm, 'package.json'));
  const {Builder, Capabilities, By, Key} = require('selenium-webdriver');
  const port = await freePort();
  // xvfb-run -a: the first free display; the driver in a process group of
  // its own, so that nothing of it outlives the test.
  const server = spawn(site.args['xvfb-run'], ['-a', site.args['webkit-driver'], `--port=${port}`],
                       {stdio: ['ignore', 'inherit', 'inherit'], detached: true});
  const ended = new Promise((resolve) => server.on('exit', resolve));
  const endGroup = () => { try { process.kill(-server.pid, 'SIGTERM'); } catch {} };
  process.on('exit', endGroup);
  // The driver ended alone lets xvfb-run end its X server and remove its
  // files; the whole group only if that did not end it.
  const endServer = async () => {
    let children = [];
    try {
      children = fs.readFileSync(`/proc/${server.pid}/task/${server.pid}/children`, 'utf8')
        .split(' ').filter(Boolean).map(Number);
    } catch {}
    for (const pid of children) {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (command.startsWith(site.args['webkit-driver'])) process.kill(pid, 'SIGTERM');
    }
    const timer = setTimeout(endGroup, 10000);
    await ended;
    clearTimeout(timer);
    process.off('exit', endGroup);
  };
  const address = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + waitMs;
  for (;;) {
    const ready = await fetch(`${address}/status`).then((r) => r.json(), () => null);
    if (ready && ready.value && ready.value.ready) break;
    if (Date.now() > deadline) {
      endGroup();
      throw new Error('WebKitWebDriver is not ready');
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const driver = await new Builder().usingServer(address).withCapabilities(new Capabilities({
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': {binary: site.args.webkit, args: ['--automation']},
  })).build();
  await driver.manage().setTimeouts({script: waitMs, pageLoad: waitMs});
  const keys = {Enter: Key.ENTER, Tab: Key.TAB, Backspace: Key.BACK_SPACE};
  let opened = 0;

  const evaluate = async (fn, ...args) => {
    const {value, error} = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      Promise.resolve().then(() => (${fn}).apply(null, args)).then(
        (value) => done({value: value === undefined ? null : value}),
        (error) => done({error: String(error && error.stack || error)}));`, ...args);
    if (error !== undefined) throw new Error(`in the page: ${error}`);
    return value;
  };

  return {
    name: 'webkit',
    async open(url, {width = 1024, test = null, init = null} = {}) {
      const n = opened++;
      const setup = `(${recordErrors})(true);\n` +
        (test ? `window.primeFactorsTest = ${JSON.stringify(test)};\n` : '') +
        (init ? `(${init})();\n` : '');
      fs.writeFileSync(path.join(site.site, `test-setup-${n}.js`), setup);
      const html = fs.readFileSync(path.join(site.site, 'index.html'), 'utf8');
      const copy = html.replace('<head>', `<head>\n<script src="test-setup-${n}.js"></script>`);
      if (copy === html) throw new Error('index.html has no <head>');
      fs.writeFileSync(path.join(site.site, `test-page-${n}.html`), copy);
      const address = new URL(url);
      address.pathname = address.pathname.replace(/(index\.html)?$/, `test-page-${n}.html`);

      // The window is sized so that the page's own width is width, as far
      // as it goes: MiniBrowser's toolbar keeps its window some 450 px wide
      // at least.
      await driver.manage().window().setRect({width, height: 780});
      await driver.get('about:blank');
      const inner = await driver.executeScript('return window.innerWidth;');
      if (inner !== width) await driver.manage().window().setRect({width: 2 * width - inner, height: 780});
      await driver.get(address.href);
      const page = {
        evaluate,
        async waitFor(fn, ...args) {
          const until = Date.now() + waitMs;
          while (!(await evaluate(fn, ...args))) {
            if (Date.now() > until) throw new Error(`waited ${waitMs} ms in vain for ${fn}`);
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
        },
        type: (text) => driver.actions().sendKeys(text).perform(),
        press: (key) => driver.actions().sendKeys(keys[key]).perform(),
        paste: (text) => evaluate(pasteInPage, text),
        click: async (selector) => (await driver.findElement(By.css(selector))).click(),
        screenText: () => evaluate(terminalText),
        async screenshot(file) {
          fs.writeFileSync(file, await driver.takeScreenshot(), 'base64');
        },
        problems: () => evaluate(new Function(`return {
          errors: window.pageTestErrors || ['no record of errors'],
          elsewhere: (${loadedElsewhere})()};`)),
        close: () => driver.get('about:blank'),
      };
      return page;
    },
    async close() {
      await driver.quit().catch(() => {});
      await endServer();
    },
  };
}

// A free TCP port on 127.0.0.1, for a server that takes its port by number.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}
