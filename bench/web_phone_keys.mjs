// How many numbers typed on a phone's keyboard reach the program whole: the
// page (a web build's site/) in Chromium's phone emulation (390 x 844,
// touch), numbers typed digit by digit each of three ways a phone's
// keyboard sends them, at each of several gaps between two keys, each
// number in a run of its own, and the N the program says it factors
// ("I fattori primi di N sono") compared with the number typed. Prints one
// line per way and gap: the numbers typed, how many came out wrong, and the
// first few wrong ones as typed -> got.
//
//   keys229      keydown with key code 229 ("Unidentified"), the digit
//                inserted (CDP Input.insertText), keyup 229: Android's
//                keyboards for digits
//   composition  the number composed digit by digit (keydown 229, the
//                composition so far, keyup 229), committed whole at the end,
//                as a keyboard with suggestions composes a word
//   insert       the digit inserted alone, without a key (dictation)
//
// (typeAsPhone, web/testing/browsers.mjs). Enter is a key of its own (key code
// 13), as phones send it. Each way and gap opens the page anew, in the same
// profile: its first number is typed as soon as the program asks, while the
// table is made (the first page) or read from storage (the others), the
// rest after "Esegui di nuovo".
//
//   node web_phone_keys.mjs <npm folder> <site folder> [count=200]
//        [gaps=0,20,60,100,200] [ways=keys229,composition,insert] [chromium]
//
// Without a chromium, the one the web build found for its tests (the build
// folder: the first above the site folder with a CMakeCache.txt).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {programsOf, typeAsPhone} from '../web/testing/browsers.mjs';
import {startEngine} from '../web/testing/engines.mjs';
import {readRun, waitForEnd, waitForPage} from '../web/testing/page_state.mjs';

const [npmFolder, site, countText = '200', gapsText = '0,20,60,100,200',
       waysText = 'keys229,composition,insert', chromiumGiven] = process.argv.slice(2);
function buildChromium() {
  for (let folder = path.resolve(site); folder !== path.dirname(folder); folder = path.dirname(folder)) {
    if (fs.existsSync(path.join(folder, 'CMakeCache.txt'))) return programsOf(folder).chromium;
  }
  return undefined;
}
const chromium = chromiumGiven || buildChromium();
if (!chromium) throw new Error('no chromium given, and no web build above the site folder found one');
const url = pathToFileURL(path.resolve(site, 'index.html')).href;
const count = Number(countText);
const gaps = gapsText.split(',').map(Number);
const ways = waysText.split(',');

// The numbers: the three the first report lost digits of, then a fixed
// pseudo-random sequence of 1 to 7 digits (repeated digits included).
function numbers(n) {
  const list = ['1001', '360', '97', '123456'];
  let seed = 12345;
  while (list.length < n) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const digits = 1 + (seed % 7);
    let text = '';
    for (let i = 0; i < digits; i++) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      text += String((seed >> 8) % 10);
    }
    list.push(text.replace(/^0+/, '') || '7');
  }
  return list.slice(0, n);
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'phone-keys-'));
const engine = await startEngine('chromium', {programs: {npm: npmFolder, chromium},
                                              scratch: profile});

try {
  const list = numbers(count);
  for (const way of ways) {
    for (const gap of gaps) {
      const page = await engine.open(url, {width: 390, height: 844, requests: 'watch',
                                           chromium: {phone: true}});
      const cdp = await page.chromium.cdp();
      const wrong = [];
      for (const [k, n] of list.entries()) {
        if (k > 0) {
          await waitForEnd(page);
          await page.evaluate(() => document.getElementById('again').click());
        }
        await waitForPage(page, {runs: k + 1, run: 'last', waiting: true, terminal: true});
        await page.evaluate(() => window.primeFactorsTerminal.focus());
        await typeAsPhone(cdp, way, n, gap);
        await page.press('Enter');
        // The answer and the closing request, or the end (a number refused).
        await waitForPage(page, {run: 'last', reads: 2, waiting: true, orEnded: true});
        const output = (await readRun(page)).output.toString();
        const said = /I fattori primi di (\d+) sono/.exec(output);
        const got = said ? said[1] : output.split('\n').slice(1).join(' ').slice(0, 60);
        if (got !== n) wrong.push(`${n} -> ${got}`);
        if (await page.evaluate(() => document.body.dataset.state !== 'ended')) {
          await cdp.send('Input.insertText', {text: 'x'});
          await page.press('Enter');
        }
      }
      const {errors} = await page.problems();
      console.log(`${way} gap ${gap} ms: ${list.length} typed, ${wrong.length} wrong` +
                  (wrong.length ? ` (${wrong.slice(0, 6).join(', ')})` : '') +
                  (errors.length ? `; errors: ${errors.slice(0, 3).join(' | ')}` : ''));
      await page.close();
    }
  }
} finally {
  await engine.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
