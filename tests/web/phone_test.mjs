// The page on a phone and a tablet: headless Chromium's mobile emulation
// with touch, a phone of 390 x 844 and a tablet of 820 x 1180, each held
// upright and turned. In each, as a student with a sheet of numbers uses it:
// numbers typed as phone keyboards send them (a keydown with key code 229,
// the digit inserted, a keyup; a composition committed whole; the digit
// inserted alone), at several gaps between keys, each must be the N the
// program factors; with the keyboard up (the screen 40 % shorter), the run
// ended by Enter at its closing request, and by "12abc" at once, the word
// and the button must be in view above the keyboard, the cursor gone, a
// key typed after the end must get the word with the way to go on, and a
// tap on the button must start the next run with the focus kept in the
// terminal (the keyboard stays up); a line being typed must stay in view
// after the screen is turned. axe-core finds no violation. At 360 px the
// terminal must have 44 columns at least, in a font of 12 px at least. Any
// console error fails the test. Screenshots of each step are kept in the
// output folder (phone-<device>-<orientation>-<step>.png).
//
//   node phone_test.mjs --npm <folder> --zip <web .zip> --chromium <program>
//        --table <numeriPrimi.txt> --out <folder> [...]
import path from 'node:path';
import {axeChecker, checker, openEngine, openSite, parseArguments} from './browser.mjs';
import {typeAsPhone} from '../../web/testing/browsers.mjs';
import {named} from '../../web/testing/engines.mjs';
import {readRun, waitForEnd, waitForPage} from '../../web/testing/page_state.mjs';

const {args} = parseArguments();
const site = await openSite(args, 'phone_test');
const {check, finish} = checker('phone');
const axeViolations = axeChecker(args.npm);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const prompt = 'Inserisci il valore di N: ';

const devices = [
  {name: 'phone', width: 390, height: 844},
  {name: 'tablet', width: 820, height: 1180},
];
// The numbers typed each way at each gap (ms) between two keys: repeated
// digits and a zero inside, where a key lost or doubled shows.
const numbers = ['1001', '360', '97', '123456'];
const gaps = [0, 20, 60];
const ways = ['keys229', 'composition', 'insert'];

// The page's runs-th run asking for N, on the terminal.
const waitForPrompt = (page, runs) => waitForPage(
  page, {terminal: true, runs, run: 'last', reads: 1, waiting: true});
// The answer: the last run asking for its closing line (or ended, with orEnded).
const waitForAnswer = (page, orEnded) => waitForPage(
  page, {run: 'last', reads: 2, waiting: true, orEnded});
const outputOf = async (page) => (await readRun(page)).output.toString();

// Where things are, against what shows (the visual viewport).
const layout = (page) => page.evaluate(() => {
  const view = window.visualViewport;
  const rect = (id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return {top: r.top - view.offsetTop, bottom: r.bottom - view.offsetTop, height: r.height};
  };
  const term = window.primeFactorsTerminal;
  const buffer = term.buffer.active;
  return {
    view: {height: view.height, width: view.width},
    terminal: rect('terminal'), again: rect('again'),
    againShown: !document.getElementById('again').hidden,
    note: document.getElementById('terminal-note').textContent,
    cursorShown: document.querySelector('#terminal .xterm-cursor') !== null,
    cursorInView: buffer.viewportY === buffer.baseY && buffer.cursorY < term.rows,
    focused: document.activeElement === term.textarea,
    cols: term.cols, fontSize: term.options.fontSize,
  };
});
const inView = (r, l) => r.top >= -1 && r.bottom <= l.view.height + 1;

const engine = await openEngine(site, 'chromium');
// The page on a phone (Chromium's emulation, with touch) width x height px.
const openPhone = (width, height) => engine.open(site.fileUrl, {width, height,
                                                                chromium: {phone: true}});
const emulate = (page, width, height) => page.chromium.phone(width, height);
const tap = (page, selector) => page.chromium.tap(selector);

async function onDevice(device, landscape) {
  const [width, height] = landscape ? [device.height, device.width] : [device.width, device.height];
  const label = `${device.name}-${landscape ? 'landscape' : 'portrait'}`;
  const shot = (page, step) => page.screenshot(path.join(args.out, `phone-${label}-${step}.png`));
  const page = await openPhone(width, height);
  const cdp = await page.chromium.cdp();
  let runs = 1;
  await waitForPrompt(page, runs);
  await tap(page, '#terminal');
  await shot(page, 'prompt');
  const axe = await axeViolations(page);
  check(axe.length === 0, `${label}: axe-core at the first prompt`, axe.join('\n'));

  // The keyboard up: the screen 40 % shorter.
  const keyboardUp = () => emulate(page, width, Math.round(height * 0.6));
  const keyboardDown = () => emulate(page, width, height);

  // Each way and gap: the N the program factors is the number typed. Turned
  // devices type one number each way, at the fastest.
  await keyboardUp();
  for (const way of ways) {
    for (const gap of landscape ? [0] : gaps) {
      const wrong = [];
      for (const n of landscape ? numbers.slice(0, 1) : numbers) {
        await typeAsPhone(cdp, way, n, gap);
        await page.press('Enter');
        await named(`the answer for ${n}`, waitForAnswer(page, true));
        const said = /I fattori primi di (\d+) sono/.exec(await outputOf(page));
        if (!said || said[1] !== n) wrong.push(`${n} -> ${said ? said[1] : 'none'}`);
        if (runs === 1) await shot(page, 'answer-keyboard-up');
        await page.press('Enter');  // the closing request
        await waitForEnd(page);
        await tap(page, '#again');
        await waitForPrompt(page, ++runs);
      }
      check(wrong.length === 0, `${label}: numbers typed ${way}, ${gap} ms between keys, whole`,
            `  ${wrong.join(', ')}`);
    }
  }

  // Backspace on a phone's keyboard: a keydown with key code 229 and a
  // deletion (deleteContentBackward) in the textarea.
  await typeAsPhone(cdp, 'keys229', '12', 0);
  await cdp.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', key: 'Unidentified', code: '',
                                            windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229});
  await page.evaluate(() => document.execCommand('delete'));
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: 'Unidentified', code: '',
                                            windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229});
  await typeAsPhone(cdp, 'keys229', '7', 0);
  await page.press('Enter');
  await named('the answer for 17', waitForAnswer(page, false));
  const erased = /I fattori primi di (\d+) sono/.exec(await outputOf(page));
  check(erased && erased[1] === '17', `${label}: 12, Backspace, 7 as a phone sends them: 17`,
        `  ${erased && erased[1]}`);
  await page.press('Enter');
  await waitForEnd(page);
  await tap(page, '#again');
  await waitForPrompt(page, ++runs);

  // The end of a run, after the closing request (Enter) and at once after
  // "12abc", with the keyboard up: the word and the button in view, the
  // cursor gone; a key then gets the word with the way on; a tap on the
  // button starts the next run with the focus kept.
  for (const [name, typed] of [['after the closing request', ['12', '']], ['after 12abc', ['12abc']]]) {
    for (const line of typed) {
      await typeAsPhone(cdp, 'keys229', line, 0);
      await page.press('Enter');
    }
    await waitForEnd(page);
    await sleep(300);  // the page scrolls at its next frame
    const step = name.replace(/\W+/g, '-');
    await shot(page, `ended-${step}`);
    let l = await layout(page);
    check(l.againShown && inView(l.again, l) && inView(l.terminal, l),
          `${label}: ended ${name}: the terminal and the button above the keyboard`, `  ${JSON.stringify(l)}`);
    check(l.note === 'Programma terminato.' && !l.cursorShown,
          `${label}: ended ${name}: the word beside the terminal, no cursor`, `  ${JSON.stringify(l)}`);
    await typeAsPhone(cdp, 'keys229', '5', 0);
    await named('the word for a key after the end', page.waitFor(
      () => /Esegui di nuovo/.test(document.getElementById('terminal-note').textContent)));
    await sleep(300);
    await shot(page, `typed-after-end-${step}`);
    l = await layout(page);
    check(await page.evaluate(() => document.body.dataset.state) === 'ended' && inView(l.again, l),
          `${label}: ended ${name}: a key after the end starts nothing, the button still in view`,
          `  ${JSON.stringify(l)}`);
    if (name === 'after 12abc') {
      const axeEnd = await axeViolations(page);
      check(axeEnd.length === 0, `${label}: axe-core at the end of a run`, axeEnd.join('\n'));
    }
    // A double tap starts one run.
    await tap(page, '#again');
    if (name === 'after 12abc') await tap(page, '#again');
    await waitForPrompt(page, ++runs);
    await page.waitUntil(10000, () => document.querySelector('#terminal .xterm-cursor') !== null);
    l = await layout(page);
    const count = await page.evaluate(() => window.primeFactorsPage.runCount);
    check(l.focused && l.note === '' && l.cursorShown && count === runs,
          `${label}: ended ${name}: a ${name === 'after 12abc' ? 'double tap' : 'tap'} on the button ` +
          'starts one run, the focus kept', `  ${count} runs, ${JSON.stringify(l)}`);
  }

  // A line being typed stays in view when the device is turned, with the
  // keyboard up and down.
  await typeAsPhone(cdp, 'insert', '4242', 0);
  for (const [name, w, h] of [['turned', height, Math.round(width * 0.6)],
                              ['turned back', width, Math.round(height * 0.6)],
                              ['keyboard down', width, height]]) {
    if (name === 'keyboard down') await keyboardDown();
    else await emulate(page, w, h);
    await sleep(1000);  // the terminal resized, the page scrolled at its next frame
    await shot(page, `line-${name.replace(/\W+/g, '-')}`);
    const l = await layout(page);
    const shown = await page.screenText();
    const line = shown.slice(shown.lastIndexOf(prompt) + prompt.length).trim();
    check(inView(l.terminal, l) && l.cursorInView && line === '4242',
          `${label}: the line typed in view, ${name}`, `  line "${line}", ${JSON.stringify(l)}`);
  }
  await page.press('Enter');
  const {errors} = await page.problems();
  check(errors.length === 0, `${label}: no console error`, errors.join('\n'));
  await page.close();
}

try {
  for (const device of devices) {
    for (const landscape of [false, true]) await onDevice(device, landscape);
  }
  // At 360 px, 44 columns at least, in a font of 12 px at least.
  const page = await openPhone(360, 740);
  await waitForPrompt(page, 1);
  const l = await layout(page);
  await page.screenshot(path.join(args.out, 'phone-360-prompt.png'));
  check(l.cols >= 44 && l.fontSize >= 12, `360 px: ${l.cols} columns, font of ${l.fontSize} px`);
  const {errors} = await page.problems();
  check(errors.length === 0, '360 px: no console error', errors.join('\n'));
  await page.close();
} finally {
  await site.close();
}
finish();
