// How the page's browser tests (tests/web/) and its benchmarks (bench/)
// start a browser: where the build found each browser, the launch options
// of each, WebKitGTK's WebDriver under Xvfb; and, in Chromium, a phone's
// emulation and keyboard (over the DevTools protocol) and the memory of the
// browser's processes. The one interface to a page in any of them is
// engines.mjs's.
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

// Chromium's emulation of a phone held upright or turned, width x height
// px, with touch, and an Android phone's user agent, on page (puppeteer's).
export function emulatePhone(page, width, height) {
  return page.emulate({
    viewport: {width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 1,
               isLandscape: width > height},
    userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) ' +
               'Chrome/130.0 Mobile Safari/537.36',
  });
}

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

// A wait's bound: generous, as the machine may be loaded.
export const waitMs = 120000;

// WebKitGTK: its MiniBrowser driven by WebKitWebDriver, under Xvfb
// (xvfb-run), through selenium-webdriver: startWebKit(programs), programs
// as programsOf gives them and npm, the folder of the page's npm packages.
// Resolves to the WebDriver session, {driver, By, Key, close()}, whose
// pages engines.mjs opens; close() ends the session, the driver and Xvfb.
export async function startWebKit(programs) {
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
  return {
    driver, By, Key,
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
