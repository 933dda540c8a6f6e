// One interface to the page in any of three browser engines, for the page's
// browser tests (tests/web/) and its benchmarks (bench/): Chromium and
// Firefox through puppeteer-core (Chromium over the DevTools protocol,
// Firefox over WebDriver BiDi), WebKitGTK's MiniBrowser through classic
// WebDriver (browsers.mjs starts each).
//
//   startEngine(name, {programs, scratch, folder, chromium})
//     name      chromium, firefox or webkit
//     programs  the browsers' programs as programsOf names them, and npm,
//               the folder of the page's npm packages (the tests' options
//               are such an object)
//     scratch   where each launch of Chromium or Firefox makes a fresh
//               profile of its own (a WebDriver session has its own)
//     folder    the site's folder, where WebKit's copies of index.html are
//               written (below); webkit only
//     chromium  Chromium only: {flags}, more command-line flags
//   resolves to an engine {name, open(url, options), close(), chromium}.
//
//   engine.open(url, {width, height, test, init, initArgs, requests, chromium})
//   opens a page at url, width x height px (1024 x 780). Before the page's
//   scripts run, recordErrors (below) is installed, then test, when given,
//   is set as window.primeFactorsTest (web/src/test_hooks.js), then init,
//   a function, runs with initArgs. requests: 'refuse' (the default), a
//   request for another origin than the page's is refused (data: and blob:
//   addresses are the page's own) and a failed request is an error; 'watch',
//   every request goes, as a service worker or a benchmark needs, and one
//   for another origin is only kept. WebKit's driver can refuse none: the
//   page's own policy refuses them (a violation, recorded), and the page's
//   resource timing lists any that was made. chromium: Chromium only,
//   {phone: true}, the page is a phone's (emulatePhone) from its first load.
//   It resolves to a page whose every method is the same in each engine:
//
//   evaluate(fn, ...args)   fn(...args) in the page (a function, or a promise
//                           of one; fn must use nothing of the test's
//                           scope, as its source is what reaches the page),
//                           its value as JSON
//   waitFor(fn, ...args)    until fn(...args) is true in the page, polled;
//                           throws, naming fn, after browsers.mjs's waitMs
//   waitUntil(ms, fn, ...args)  the same for ms at most: resolves to whether
//                           it came true
//   type(text)              keys typed into the focused element
//   press(key)              a key: 'Enter', 'Tab', 'Backspace'; with
//                           modifiers held, 'Shift+Tab'
//   paste(text)             a paste into the focused element
//   click(selector)         a pointer's click on the element
//   openAgain()             the page left (for about:blank) and opened
//                           again at its address, in the same window, with
//                           the same scripts before its own (a next visit)
//   addScript(source)       a script's source run in the page, as the
//                           driver runs it (the page's policy allows no
//                           other script: axe-core, say)
//   screenText()            the terminal's screen as text (terminalText)
//   screenshot(file)        a PNG of the window
//   problems()              {errors, elsewhere}: console errors (where the
//                           driver reads them), uncaught errors and
//                           rejections, failed loads and refusals of the
//                           page's Content-Security-Policy; addresses of
//                           another origin than the page's
//   close()
//   chromium                what only Chromium gives, null elsewhere (below)
//
// What only Chromium gives, in one place (the tests that need it run there
// alone):
//   engine.chromium.memoryMb()   the memory of the browser's processes, in
//                                MB (browsers.mjs's browserMemoryMb)
//   page.chromium.cdp()          a new DevTools protocol session of the page
//                                (a phone keyboard's events, the
//                                installability check)
//   page.chromium.phone(width, height)  the phone's emulation at a new size
//                                (turned, its keyboard up or down)
//   page.chromium.tap(selector)  a touch's tap on the element's centre
//   page.chromium.clicks(selector, count)  count quick clicks of the mouse
//                                on the element's centre (2: a double click)
//   page.chromium.reload()       the browser's reload of the page (which its
//                                service worker sees as a reload)
//   page.chromium.workers()      the addresses of the page's dedicated workers
import fs from 'node:fs';
import path from 'node:path';
import {browserMemoryMb, emulatePhone, launchChromium, launchFirefox, puppeteerOf, startWebKit,
        waitMs} from './browsers.mjs';

export const engineNames = ['chromium', 'firefox', 'webkit'];

// promise, or, should it fail (a wait that timed out, say), an error that
// names the step it was for: what.
export const named = (what, promise) => promise.catch((error) => {
  throw new Error(`${what}: ${error && error.message || error}`, {cause: error});
});

let launches = 0;
export async function startEngine(name, {programs, scratch, folder = null, chromium = {}} = {}) {
  if (!engineNames.includes(name)) {
    throw new Error(`no engine named ${name}: ${engineNames.join(', ')}`);
  }
  if (name !== 'chromium' && Object.keys(chromium).length > 0) {
    throw new Error(`${name}: the chromium options are Chromium's only`);
  }
  if (name === 'webkit') return webkitEngine(await startWebKit(programs), folder);
  const puppeteer = puppeteerOf(programs.npm);
  const profile = path.join(scratch, `profile-${name}-${launches++}`);
  const browser = name === 'chromium'
    ? await launchChromium(puppeteer, programs.chromium, profile, chromium.flags || [])
    : await launchFirefox(puppeteer, programs.firefox, profile);
  return puppeteerEngine(name, browser);
}

// --- In the page -------------------------------------------------------------
// Each function below runs in the page, so it uses nothing outside itself.

// Run by each engine before the page's scripts: keeps in the page what went
// wrong even where the driver cannot read the console (classic WebDriver):
// uncaught errors and rejections, elements that failed to load and every
// securitypolicyviolation event; with watchConsole, console errors too.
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

function setTestHooks(asked) {
  window.primeFactorsTest = asked;
}

function recordedErrors() {
  return window.pageTestErrors || ['no record of errors'];
}

// The addresses the page loaded that are not of its origin (data: and blob:
// are its own), as the browser's resource timing lists them.
function loadedElsewhere() {
  const origin = location.origin;
  return performance.getEntriesByType('resource').map((entry) => entry.name)
    .filter((address) => !/^(data|blob):/.test(address) &&
      !(origin === 'null' ? address.startsWith('file:') : new URL(address).origin === origin));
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

// --- Scripts as text ---------------------------------------------------------
// Classic WebDriver takes a script as text only and runs none before the
// page's own, and axe-core comes as a script's source: these are the only
// texts made of code, here alone, from real functions and their arguments
// as JSON. (A script made inside the page from text would need the page's
// policy to allow eval, which it does not.)

// A call of fn, a real function, with args.
const callText = (fn, args) => `(${fn}).apply(null, ${JSON.stringify(args)})`;

// For WebDriver's executeAsyncScript: fn(...args) called, awaited, and its
// value or error given to the script's callback, its last argument.
function settle(done, call) {
  Promise.resolve().then(call).then(
    (value) => done({value: value === undefined ? null : value}),
    (error) => done({error: String(error && error.stack || error)}));
}
const asyncScriptText = (fn, args) =>
  `(${settle})(arguments[arguments.length - 1], () => ${callText(fn, args)});`;

// WebKit's setup file: the calls before the page's scripts.
const setupText = (calls) => calls.map(([fn, ...args]) => `${callText(fn, args)};\n`).join('');

// For puppeteer: source run as a function's body, as WebDriver's
// executeScript runs it.
const bodyText = (source) => `(function () {\n${source}\n;})();`;

// --- What every driver shares ------------------------------------------------
// The calls each engine makes before the page's scripts, [fn, ...args]
// each: the record of errors, the test's hooks, the test's init.
function beforeScripts({test = null, init = null, initArgs = []}, watchConsole) {
  return [[recordErrors, watchConsole], ...(test ? [[setTestHooks, test]] : []),
          ...(init ? [[init, ...initArgs]] : [])];
}

// A wait's error names the function waited for: by its name and
// arguments, or else its source.
const waitedFor = (fn, args) => (fn.name ? `${fn.name}(${JSON.stringify(args).slice(1, -1)})`
  : String(fn));

// --- Chromium and Firefox: puppeteer-core ------------------------------------
// A new page of browser at url with every console error and uncaught page
// error collected in errors, and requests for another origin kept in
// elsewhere (refused with requests 'refuse', when a failed request is an
// error too).
async function openPage(browser, url, options) {
  const {width = 1024, height = 780, requests = 'refuse', chromium = {}} = options;
  const page = await browser.newPage();
  if (chromium.phone) await emulatePhone(page, width, height);
  else await page.setViewport({width, height});
  const errors = [];
  const elsewhere = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  const refuse = requests === 'refuse';
  if (refuse) {
    page.on('requestfailed', (r) => {
      if (!elsewhere.includes(r.url())) errors.push(`request failed: ${r.url()}`);
    });
  }
  await keepElsewhere(page, url, elsewhere, refuse);
  for (const [fn, ...args] of beforeScripts(options, false)) {
    await page.evaluateOnNewDocument(fn, ...args);
  }
  await named(`loading ${url}`, page.goto(url, {timeout: waitMs}));
  return {page, errors, elsewhere};
}

// Every request for another origin than url's has its address kept in
// elsewhere, and, with refuse, is refused (data: and blob: addresses are the
// page's own).
async function keepElsewhere(page, url, elsewhere, refuse) {
  const origin = new URL(url).origin;  // "null" for file: addresses
  const own = (address) => /^(data|blob):/.test(address) ||
    (origin === 'null' ? address.startsWith('file:') : new URL(address).origin === origin);
  if (!refuse) {
    page.on('request', (request) => {
      if (!own(request.url())) elsewhere.push(request.url());
    });
    return;
  }
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (own(request.url())) {
      request.continue();
    } else {
      elsewhere.push(request.url());
      request.abort('blockedbyclient');
    }
  });
}

// The element's centre on the page, in CSS px, for a touch or the mouse.
async function centre(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  return {x: box.x + box.width / 2, y: box.y + box.height / 2};
}

function puppeteerEngine(name, browser) {
  return {
    name,
    async open(url, options = {}) {
      if (name !== 'chromium' && options.chromium) {
        throw new Error(`${name}: the chromium options are Chromium's only`);
      }
      const {page, errors, elsewhere} = await openPage(browser, url, options);
      const press = async (keys) => {
        const [key, ...held] = keys.split('+').reverse();
        for (const modifier of held) await page.keyboard.down(modifier);
        await page.keyboard.press(key);
        for (const modifier of held.reverse()) await page.keyboard.up(modifier);
      };
      return {
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        waitFor: (fn, ...args) => named(`waited ${waitMs} ms in vain for ${waitedFor(fn, args)}`,
          page.waitForFunction(fn, {timeout: waitMs, polling: 50}, ...args)),
        waitUntil: (ms, fn, ...args) => page.waitForFunction(
          fn, {timeout: ms, polling: 50}, ...args).then(() => true, () => false),
        type: (text) => page.keyboard.type(text),
        press,
        paste: (text) => page.evaluate(pasteInPage, text),
        click: (selector) => page.click(selector),
        async openAgain() {
          await page.goto('about:blank');
          await named(`loading ${url}`, page.goto(url, {timeout: waitMs}));
        },
        addScript: (source) => page.evaluate(bodyText(source)),
        screenText: () => page.evaluate(terminalText),
        screenshot: (file) => page.screenshot({path: file}),
        async problems() {
          return {errors: [...errors, ...await page.evaluate(recordedErrors)],
                  elsewhere: [...elsewhere]};
        },
        close: async () => { if (!page.isClosed()) await page.close(); },
        chromium: name !== 'chromium' ? null : {
          cdp: () => page.createCDPSession(),
          phone: (width, height) => emulatePhone(page, width, height),
          async tap(selector) {
            const {x, y} = await centre(page, selector);
            await page.touchscreen.tap(x, y);
          },
          async clicks(selector, count) {
            const {x, y} = await centre(page, selector);
            await page.mouse.move(x, y);
            for (let c = 1; c <= count; c++) {
              await page.mouse.down({clickCount: c});
              await page.mouse.up({clickCount: c});
            }
          },
          reload: () => page.reload({timeout: waitMs}),
          workers: () => page.workers().map((worker) => worker.url()),
        },
      };
    },
    close: () => browser.close(),
    chromium: name !== 'chromium' ? null : {memoryMb: () => browserMemoryMb(browser)},
  };
}

// --- WebKitGTK: classic WebDriver --------------------------------------------
// session: startWebKit's. Classic WebDriver runs no script before a page's
// own and reads no console, so the page is opened from a copy of its
// index.html, beside it in folder, whose first element is a script of the
// test's (setupText): recordErrors (console.error included), then test and
// init.
function webkitEngine(session, folder) {
  const {driver, By, Key} = session;
  const keys = {Enter: Key.ENTER, Tab: Key.TAB, Backspace: Key.BACK_SPACE, Shift: Key.SHIFT};
  const keyOf = (name) => {
    if (!keys[name]) throw new Error(`webkit: no key named ${name}`);
    return keys[name];
  };
  let opened = 0;

  const evaluate = async (fn, ...args) => {
    const {value, error} = await driver.executeAsyncScript(asyncScriptText(fn, args));
    if (error !== undefined) throw new Error(`in the page: ${error}`);
    return value;
  };
  const waitUntil = async (ms, fn, ...args) => {
    const until = Date.now() + ms;
    while (!(await evaluate(fn, ...args))) {
      if (Date.now() > until) return false;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return true;
  };

  return {
    name: 'webkit',
    async open(url, options = {}) {
      if (options.chromium) throw new Error("webkit: the chromium options are Chromium's only");
      const {width = 1024, height = 780} = options;
      const n = opened++;
      fs.writeFileSync(path.join(folder, `test-setup-${n}.js`),
                       setupText(beforeScripts(options, true)));
      const html = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
      const copy = html.replace('<head>', `<head>\n<script src="test-setup-${n}.js"></script>`);
      if (copy === html) throw new Error('index.html has no <head>');
      fs.writeFileSync(path.join(folder, `test-page-${n}.html`), copy);
      const address = new URL(url);
      address.pathname = address.pathname.replace(/(index\.html)?$/, `test-page-${n}.html`);

      // The window is sized so that the page's own width is width, as far
      // as it goes: MiniBrowser's toolbar keeps its window some 450 px wide
      // at least.
      await driver.manage().window().setRect({width, height});
      await driver.get('about:blank');
      const inner = await evaluate(() => window.innerWidth);
      if (inner !== width) {
        await driver.manage().window().setRect({width: 2 * width - inner, height});
      }
      await driver.get(address.href);
      return {
        evaluate,
        async waitFor(fn, ...args) {
          if (!(await waitUntil(waitMs, fn, ...args))) {
            throw new Error(`waited ${waitMs} ms in vain for ${waitedFor(fn, args)}`);
          }
        },
        waitUntil,
        type: (text) => driver.actions().sendKeys(text).perform(),
        async press(names) {
          const [key, ...held] = names.split('+').reverse().map(keyOf);
          let actions = driver.actions();
          for (const modifier of held) actions = actions.keyDown(modifier);
          actions = actions.sendKeys(key);
          for (const modifier of held.reverse()) actions = actions.keyUp(modifier);
          await actions.perform();
        },
        paste: (text) => evaluate(pasteInPage, text),
        click: async (selector) => (await driver.findElement(By.css(selector))).click(),
        async openAgain() {
          await driver.get('about:blank');
          await driver.get(address.href);
        },
        addScript: (source) => driver.executeScript(source),
        screenText: () => evaluate(terminalText),
        async screenshot(file) {
          fs.writeFileSync(file, await driver.takeScreenshot(), 'base64');
        },
        problems: async () => ({errors: await evaluate(recordedErrors),
                                elsewhere: await evaluate(loadedElsewhere)}),
        close: () => driver.get('about:blank'),
        chromium: null,
      };
    },
    close: () => session.close(),
    chromium: null,
  };
}
