// What the page's browser tests (tests/web/) and its benchmarks (bench/)
// share to drive a browser: where the build found each browser, how each is
// started, the scripts run in the page (its errors kept, the terminal's
// screen as text, a paste) and WebKitGTK driven through WebDriver.
import {spawn} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

// The browsers' programs as the web build found them for its tests
// (tests/web/CMakeLists.txt, in its CMakeCache.txt), named as the tests'
// options name them: chromium, firefox, webkit (the MiniBrowser),
// webkit-driver and xvfb-run; one the build did not find is left out.
export function programsOf(build) {
  const cache = fs.readFileSync(path.join(build, 'CMakeCache.txt'), 'utf8');
  const names = {CHROMIUM_PROGRAM: 'chromium', FIREFOX_PROGRAM: 'firefox',
                 MINIBROWSER_PROGRAM: 'webkit', WEBKIT_DRIVER_PROGRAM: 'webkit-driver',
                 XVFB_RUN_PROGRAM: 'xvfb-run'};
  const programs = {};
  for (const [variable, name] of Object.entries(names)) {
    const m = new RegExp(`^${variable}:FILEPATH=(.*)$`, 'm').exec(cache);
    if (m && !m[1].endsWith('-NOTFOUND')) programs[name] = m[1];
  }
  return programs;
}

// puppeteer-core, from the folder of the page's npm packages.
export function puppeteerOf(npm) {
  return createRequire(path.join(path.resolve(npm), 'package.json'))('puppeteer-core');
}

// Chromium headless with the fresh profile given, nothing of its own on the
// network and no host name resolved but 127.0.0.1 (nothing reaches the
// network by name); flags after.
export function launchChromium(puppeteer, program, profile, flags = []) {
  return puppeteer.launch({
    executablePath: program,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
           `--user-data-dir=${profile}`, ...flags],
  });
}

// Firefox headless with the fresh profile given, over WebDriver BiDi.
export function launchFirefox(puppeteer, program, profile) {
  return puppeteer.launch({browser: 'firefox', executablePath: program, headless: true,
                           userDataDir: profile});
}

// The screen's text: wrapped rows joined, each line without trailing blanks
// and with runs of blanks as one (xterm keeps no tabs, only where they led).
export function terminalText() {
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
export function pasteInPage(text) {
  const data = new DataTransfer();
  data.setData('text/plain', text);
  const event = new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true});
  if (!event.clipboardData || event.clipboardData.getData('text/plain') !== text) {
    Object.defineProperty(event, 'clipboardData', {value: data});
  }
  document.activeElement.dispatchEvent(event);
}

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

// A wait's bound: generous, as the machine may be loaded.
export const waitMs = 120000;

// Run by each engine before the page's scripts: keeps in the page what went
// wrong even where the driver cannot read the console (classic WebDriver):
// uncaught errors and rejections, elements that failed to load and every
// securitypolicyviolation event; with watchConsole, console errors too.
export function recordErrors(watchConsole) {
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
export function loadedElsewhere() {
  const origin = location.origin;
  return performance.getEntriesByType('resource').map((entry) => entry.name)
    .filter((address) => !/^(data|blob):/.test(address) &&
      !(origin === 'null' ? address.startsWith('file:') : new URL(address).origin === origin));
}

// WebKitGTK: its MiniBrowser driven by WebKitWebDriver, under Xvfb
// (xvfb-run), through selenium-webdriver: startWebKit(programs, folder),
// programs as programsOf gives them (and npm, the folder of the page's npm
// packages), folder the site's, where the copies below are written. It
// gives the interface of openEngine (tests/web/browser.mjs). Classic
// WebDriver runs no script before a page's own and reads no console, so the
// page is opened from a copy of its index.html, beside it, whose first
// element is a script of the test's: recordErrors (console.error included),
// then test and init.
// Requests elsewhere cannot be refused here; the page's policy refuses them
// (a violation, recorded), and the resource timing lists any that was made.
export async function startWebKit(programs, folder) {
  const require = createRequire(path.join(programs.npm, 'package.json'));
  const {Builder, Capabilities, By, Key} = require('selenium-webdriver');
  const port = await freePort();
  // xvfb-run -a: the first free display; the driver in a process group of
  // its own, so that nothing of it outlives the test.
  const server = spawn(programs['xvfb-run'], ['-a', programs['webkit-driver'], `--port=${port}`],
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
      if (command.startsWith(programs['webkit-driver'])) process.kill(pid, 'SIGTERM');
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
    'webkitgtk:browserOptions': {binary: programs.webkit, args: ['--automation']},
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
      fs.writeFileSync(path.join(folder, `test-setup-${n}.js`), setup);
      const html = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
      const copy = html.replace('<head>', `<head>\n<script src="test-setup-${n}.js"></script>`);
      if (copy === html) throw new Error('index.html has no <head>');
      fs.writeFileSync(path.join(folder, `test-page-${n}.html`), copy);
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
