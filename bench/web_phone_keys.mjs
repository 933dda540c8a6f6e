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
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {launchChromium, puppeteerOf, typeAsPhone} from '../web/testing/browsers.mjs';

const [npmFolder, site, countText = '200', gapsText = '0,20,60,100,200',
       waysText = 'keys229,composition,insert', chromium = '/usr/bin/chromium'] = process.argv.slice(2);
const puppeteer = puppeteerOf(npmFolder);
const url = pathToFileURL(path.resolve(site, 'index.html')).href;
const count = Number(countText);
const gaps = gapsText.split(',').map(Number);
const ways = waysText.split(',');
const timeout = 120000;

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
const browser = await launchChromium(puppeteer, chromium, profile);

async function typeNumber(cdp, page, way, text, gap) {
  await typeAsPhone(cdp, way, text, gap);
  await page.keyboard.press('Enter');
}

const lastRun = () => window.primeFactorsPage.runs[window.primeFactorsPage.runs.length - 1];

try {
  const list = numbers(count);
  for (const way of ways) {
    for (const gap of gaps) {
      const page = await browser.newPage();
      await page.emulate({viewport: {width: 390, height: 844, isMobile: true, hasTouch: true,
                                     deviceScaleFactor: 1},
                          userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 ' +
                            '(KHTML, like Gecko) Chrome/130.0 Mobile Safari/537.36'});
      const errors = [];
      page.on('pageerror', (e) => errors.push(String(e)));
      page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
      await page.goto(url, {timeout});
      const cdp = await page.createCDPSession();
      const wrong = [];
      for (const [k, n] of list.entries()) {
        if (k > 0) {
          await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout});
          await page.evaluate(() => document.getElementById('again').click());
        }
        await page.waitForFunction((r) => window.primeFactorsPage.runCount > r &&
          window.primeFactorsPage.runs[window.primeFactorsPage.runs.length - 1].waiting &&
          window.primeFactorsTerminal, {timeout}, k);
        await page.evaluate(() => window.primeFactorsTerminal.focus());
        await typeNumber(cdp, page, way, n, gap);
        // The answer and the closing request, or the end (a number refused).
        await page.waitForFunction(`document.body.dataset.state === 'ended' ||
          ((r) => r.waiting && r.waits.length >= 2)((${lastRun})())`, {timeout});
        const output = await page.evaluate(`new TextDecoder().decode(new Uint8Array(
          (${lastRun})().output.flatMap((c) => Array.from(c))))`);
        const said = /I fattori primi di (\d+) sono/.exec(output);
        const got = said ? said[1] : output.split('\n').slice(1).join(' ').slice(0, 60);
        if (got !== n) wrong.push(`${n} -> ${got}`);
        if (await page.evaluate(() => document.body.dataset.state !== 'ended')) {
          await cdp.send('Input.insertText', {text: 'x'});
          await page.keyboard.press('Enter');
        }
      }
      console.log(`${way} gap ${gap} ms: ${list.length} typed, ${wrong.length} wrong` +
                  (wrong.length ? ` (${wrong.slice(0, 6).join(', ')})` : '') +
                  (errors.length ? `; console errors: ${errors.slice(0, 3).join(' | ')}` : ''));
      await page.close();
    }
  }
} finally {
  await browser.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
