// The page's table kept between visits, in headless Chromium (the harness
// of browser.mjs), the page opened from the file:
//
// - a second visit takes the table the first kept, and does not run the
//   worker;
// - a damaged copy (a byte changed, the bytes cut short), storage refused
//   as it is opened or failing to open, storage full as the table is
//   written: each time the table is made anew, and the dialogue is the same.
// No console error may appear, and no request may leave the page's origin.
//
//   node offline_test.mjs --npm <folder> --zip <web .zip> --chromium <program>
//        --table <numeriPrimi.txt> --out <folder>
//        -- <reference program and any runner before it>
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {checker, openSite, parseArguments} from './browser.mjs';

const {args, rest: reference} = parseArguments();
const site = await openSite(args, 'offline_test');
const {check, finish} = checker('offline');
const long = {timeout: 120000};

// What the reference program writes on standard output for input.
const referenceOutput = (input) =>
  execFileSync(reference[0], reference.slice(1), {cwd: site.scratch, input});

// A new page of browser with every console error, uncaught page error and
// request for another origin kept (the address's own, data: and blob: are
// the page's). Requests are watched, not intercepted, so that the service
// worker answers them as it would anywhere.
async function watchedPage(browser, {test = null, init = null} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 780});
  const errors = [];
  const elsewhere = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (request) => {
    const address = request.url();
    const own = /^(data|blob|file):/.test(address) || address.startsWith('http://127.0.0.1:');
    if (!own) elsewhere.push(address);
  });
  if (test) await page.evaluateOnNewDocument((t) => { window.primeFactorsTest = t; }, test);
  if (init) await page.evaluateOnNewDocument(init);
  return {page, errors, elsewhere};
}

function checkQuiet(label, {errors, elsewhere}) {
  check(errors.length === 0, `${label}: no console error`, errors.join('\n'));
  check(elsewhere.length === 0, `${label}: no request leaves the page's origin`,
        elsewhere.join('\n'));
}

// What storage did for the page's table (table.js), once the table is ready.
const tableReady = async (page) => {
  await page.waitForFunction(() => document.body.dataset.state !== 'table', long);
  return page.evaluate(() => ({...window.primeFactorsTable.storage,
                               tableFailure: window.primeFactorsPage.tableFailure || null}));
};
const tableSaved = (page) => page.waitForFunction(
  () => window.primeFactorsTable.storage.saved !== undefined, long)
  .then(() => page.evaluate(() => window.primeFactorsTable.storage.saved));

// Types the worst case and the closing answer, each once the program asks,
// and returns what the program wrote on standard output.
const worstCase = '999999999999989';
async function dialogue(page) {
  const waiting = (w) => page.waitForFunction((count) => {
    const {runs} = window.primeFactorsPage;
    const last = runs[runs.length - 1];
    return last && last.waiting && last.waits.length >= count;
  }, long, w);
  await waiting(1);
  await page.keyboard.type(worstCase);
  await page.keyboard.press('Enter');
  await waiting(2);
  await page.keyboard.type('x');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', long);
  return Buffer.from(await page.evaluate(() => {
    const {runs} = window.primeFactorsPage;
    return runs[runs.length - 1].output.flatMap((chunk) => Array.from(chunk));
  }));
}
const want = referenceOutput(`${worstCase}\nx\n`);
function checkDialogue(label, got) {
  check(got.equals(want), `${label}: the dialogue, byte for byte`,
        `  want ${JSON.stringify(want.toString())}\n  got  ${JSON.stringify(got.toString())}`);
}

// --- The table kept -----------------------------------------------------------
// Each case starts with nothing kept, and runs on the page opened from the
// file: prepare (a first visit, then damage to what it kept) when given,
// then the visit under test, with init run before the page's scripts.
const damage = (how) => new Promise((resolve, reject) => {
  const open = indexedDB.open('prime-factors');
  open.onsuccess = () => {
    const database = open.result;
    const transaction = database.transaction('tables', 'readwrite');
    const store = transaction.objectStore('tables');
    const get = store.get('numeriPrimi.txt');
    get.onsuccess = () => {
      const record = get.result;
      if (how === 'byte') record.bytes[1000] ^= 1;
      else record.bytes = record.bytes.slice(0, record.bytes.length - 1);
      store.put(record, 'numeriPrimi.txt');
    };
    transaction.oncomplete = () => { database.close(); resolve(); };
    transaction.onabort = () => reject(transaction.error);
  };
  open.onerror = () => reject(open.error);
});
const refuseOpen = () => {
  IDBFactory.prototype.open = function () {
    throw new DOMException('storage refused (the test)', 'SecurityError');
  };
};
const failOpen = () => {
  IDBFactory.prototype.open = function () {
    const request = {error: new DOMException('private window (the test)', 'InvalidStateError')};
    setTimeout(() => request.onerror(new Event('error')), 0);
    return request;
  };
};
const storageFull = () => {
  IDBObjectStore.prototype.put = function () {
    throw new DOMException('storage full (the test)', 'QuotaExceededError');
  };
};
const kept = [
  {name: 'a second visit', prepare: null, source: 'stored', read: 'stored'},
  {name: 'a kept copy with a byte changed', prepare: 'byte', source: 'made', read: 'damaged',
   saved: 'saved'},
  {name: 'a kept copy cut short', prepare: 'length', source: 'made', read: 'damaged',
   saved: 'saved'},
  {name: 'storage refused as it is opened', init: refuseOpen, source: 'made',
   read: /^refused: SecurityError/, saved: /^refused: SecurityError/},
  {name: 'storage failing to open', init: failOpen, source: 'made',
   read: /^refused: InvalidStateError/, saved: /^refused: InvalidStateError/},
  {name: 'storage full as the table is written', init: storageFull, source: 'made',
   read: 'none', saved: /^refused: QuotaExceededError/},
];
const matches = (value, expected) =>
  (expected instanceof RegExp ? expected.test(String(value)) : value === expected);

async function keptTable(browser, row) {
  const pages = [];
  try {
    // Nothing kept: the database deleted from another file of the site (every
    // file: address shares the page's storage).
    const cleaner = await browser.newPage();
    pages.push(cleaner);
    await cleaner.goto(pathToFileURL(path.join(site.site, 'LICENSE')).href);
    await cleaner.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.deleteDatabase('prime-factors');
      request.onsuccess = request.onerror = request.onblocked = resolve;
    }));
    if (row.prepare !== undefined) {
      const first = await watchedPage(browser);
      pages.push(first.page);
      await first.page.goto(site.fileUrl);
      await tableReady(first.page);
      check(await tableSaved(first.page) === 'saved', `${row.name}: the first visit keeps the table`);
      if (row.prepare) await first.page.evaluate(damage, row.prepare);
      await first.page.close();
    }
    const watched = await watchedPage(browser, {init: row.init});
    const {page} = watched;
    pages.push(page);
    await page.goto(site.fileUrl);
    const storage = await tableReady(page);
    check(storage.source === row.source && matches(storage.read, row.read) &&
          storage.tableFailure === null,
          `${row.name}: the table ${row.source === 'stored' ? 'kept is taken' : 'is made anew'}`,
          `  ${JSON.stringify(storage)}`);
    if (row.source === 'stored') {
      const steps = await page.evaluate(() => window.primeFactorsPage.tableSteps);
      check(steps && steps.stored === true, `${row.name}: the table's worker did not run`);
    }
    if (row.saved) {
      const saved = await tableSaved(page);
      check(matches(saved, row.saved), `${row.name}: keeping the table again: ${saved}`);
    }
    checkDialogue(row.name, await dialogue(page));
    checkQuiet(row.name, watched);
  } finally {
    for (const page of pages) if (!page.isClosed()) await page.close();
  }
}

try {
  const browser = await site.launch('profile-kept');
  for (const row of kept) await keptTable(browser, row);
} finally {
  await site.close();
}
finish();
