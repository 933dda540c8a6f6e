// The page installed, offline and with its table kept between visits, in
// headless Chromium (the harness of browser.mjs, with a static server of the
// test's own, which it stops and starts again, web/testing/server.mjs):
//
// - served, over http and over https (a certificate made for the test,
//   which Chromium is told to trust): the page registers its service
//   worker, which keeps every file of the page; Chromium's installability
//   check (CDP Page.getInstallabilityErrors) finds nothing missing;
// - the server stopped: the page loads again from the worker's cache, takes
//   the table kept from the first visit, and a dialogue gives the same bytes
//   as the reference program's;
// - a new release served (index.html changed, and its sw.js made as the
//   build makes it): the new worker installs, the old release's cache is
//   deleted, and the next load shows the new page;
// - opened from the file: no manifest, no worker registered;
// - the table kept: a second visit takes the table the first kept, and does
//   not run the worker; a damaged copy (a byte changed, the bytes cut
//   short), storage refused as it is opened or failing to open, storage
//   full or silent as the table is written: each time the table is made
//   anew, and the dialogue is the same; the table's worker, which keeps the
//   table, is ended once it has, or has failed to, or has not told in time.
// No console error may appear, and no request may leave the page's origin.
//
//   node offline_test.mjs --npm <folder> --zip <web .zip> --chromium <program>
//        --table <numeriPrimi.txt> --out <folder>
//        -- <reference program and any runner before it>
import {execFileSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {checker, openEngine, openSite, parseArguments} from './browser.mjs';
import {waitMs} from '../../web/testing/browsers.mjs';
import {named} from '../../web/testing/engines.mjs';
import {readRun, waitForEnd, waitForRead, waitForTable} from '../../web/testing/page_state.mjs';
import {referenceProgram} from '../../web/testing/reference.mjs';
import {staticServer} from '../../web/testing/server.mjs';
import {writeServiceWorker} from '../../web/service_worker.mjs';

const {args, rest: reference} = parseArguments();
const site = await openSite(args, 'offline_test');
const {attempt, check, finish} = checker('offline');

// What the reference program writes on standard output for input.
const referenceOutput = referenceProgram(reference, site.scratch);

// A page of engine at url whose requests are watched, not intercepted, so
// that the service worker answers them as it would anywhere; options as
// engine.open takes them.
const watchedPage = (engine, url, options = {}) => engine.open(url, {...options, requests: 'watch'});

async function checkQuiet(label, page) {
  const {errors, elsewhere} = await page.problems();
  check(errors.length === 0, `${label}: no console error`, errors.join('\n'));
  check(elsewhere.length === 0, `${label}: no request leaves the page's origin`,
        elsewhere.join('\n'));
}

// What storage did for the page's table (table.js), once the table is ready.
const tableReady = async (page) => {
  await waitForTable(page);
  return page.evaluate(() => ({...window.primeFactorsTable.storage,
                               tableFailure: window.primeFactorsPage.tableFailure || null}));
};
const tableSaved = (page) => named('waiting for the table to be kept', page.waitFor(
  () => window.primeFactorsTable.storage.saved !== undefined))
  .then(() => page.evaluate(() => window.primeFactorsTable.storage.saved));

// Types the worst case and the closing answer, each once the program asks,
// and returns what the program wrote on standard output.
const worstCase = '999999999999989';
async function dialogue(page) {
  await waitForRead(page, 'last', 1);
  await page.type(worstCase);
  await page.press('Enter');
  await waitForRead(page, 'last', 2);
  await page.type('x');
  await page.press('Enter');
  await waitForEnd(page);
  return (await readRun(page)).output;
}
const want = referenceOutput(`${worstCase}\nx\n`);
function checkDialogue(label, got) {
  check(got.equals(want), `${label}: the dialogue, byte for byte`,
        `  want ${JSON.stringify(want.toString())}\n  got  ${JSON.stringify(got.toString())}`);
}

// --- Installed and offline ----------------------------------------------------
// The worker's files (its list, in sw.js) and the caches of the page's origin.
const keptFiles = (folder) => JSON.parse(
  /const files = (\[.*\]);/.exec(fs.readFileSync(path.join(folder, 'sw.js'), 'utf8'))[1]);
const cacheNames = (page) => page.evaluate(() => caches.keys());

// A certificate for 127.0.0.1 made for the test (openssl), as the https
// server's tls options, and the flag that has Chromium trust it: the
// SHA-256 of its public key (SPKI), in base64.
function testCertificate() {
  const key = path.join(site.scratch, 'test-key.pem');
  const certificate = path.join(site.scratch, 'test-certificate.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256',
                           '-nodes', '-days', '2', '-subj', '/CN=127.0.0.1',
                           '-addext', 'subjectAltName=IP:127.0.0.1',
                           '-keyout', key, '-out', certificate], {stdio: 'ignore'});
  const cert = fs.readFileSync(certificate);
  const spki = new crypto.X509Certificate(cert).publicKey.export({type: 'spki', format: 'der'});
  const hash = crypto.createHash('sha256').update(spki).digest('base64');
  return {tls: {key: fs.readFileSync(key), cert},
          flags: [`--ignore-certificate-errors-spki-list=${hash}`]};
}

// Served over scheme, 'http' or 'https'; the checks of https named so.
async function offline(scheme) {
  const {tls, flags} = scheme === 'https' ? testCertificate() : {tls: null, flags: []};
  const on = scheme === 'https' ? 'https, ' : '';
  const release1 = path.join(site.scratch, `release-1-${scheme}`);
  fs.cpSync(site.site, release1, {recursive: true});
  const files = keptFiles(release1);
  const server = staticServer({tls});
  const url = await server.start(release1);
  const engine = await openEngine(site, 'chromium', {chromium: {flags}});
  const page = await watchedPage(engine, url);
  try {
    await tableReady(page);
    check(await page.evaluate(() => document.querySelector('link[rel="manifest"]') !== null),
          `${on}served: the manifest is linked`);
    // The worker installed, in control, with every file kept.
    await named('waiting for the service worker to keep every file', page.waitFor(
      async (count) => {
        if (!navigator.serviceWorker.controller) return false;
        const names = await caches.keys();
        return names.length === 1 && (await (await caches.open(names[0])).keys()).length === count;
      }, files.length + 1));
    const [first] = await cacheNames(page);
    check(/^prime-factors-[0-9a-f]{16}$/.test(first),
          `${on}served: the service worker keeps every file`, `  ${first}`);
    check(await tableSaved(page) === 'saved', `${on}served: the table is kept`);

    const session = await page.chromium.cdp();
    const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0, `${on}served: installable (no installability error)`,
          `  ${JSON.stringify(installabilityErrors)}`);
    const manifest = await session.send('Page.getAppManifest');
    check(manifest.errors.length === 0 && /"lang": "it"/.test(manifest.data || ''),
          `${on}served: the manifest is read, in Italian`, `  ${JSON.stringify(manifest.errors)}`);
    await session.detach();

    // Offline: the server stopped.
    await server.stop();
    await page.chromium.reload();
    const storage = await tableReady(page);
    check(storage.source === 'stored', `${on}offline: the page opens, with the table kept`,
          `  ${JSON.stringify(storage)}`);
    checkDialogue(`${on}offline`, await dialogue(page));

    // A new release: another index.html, and its sw.js.
    const release2 = path.join(site.scratch, `release-2-${scheme}`);
    fs.cpSync(release1, release2, {recursive: true});
    const index = path.join(release2, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8')
      .replace('<html lang="it">', '<html lang="it" data-release="2">'));
    const release = writeServiceWorker(release2, files);
    await server.start(release2);
    await page.chromium.reload();
    const replaced = await page.waitUntil(waitMs, async (name) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] === name;
    }, `prime-factors-${release}`);
    check(replaced, `${on}a new release: its worker installed, the old release's cache deleted`,
          `  ${JSON.stringify(await cacheNames(page))}`);
    await page.chromium.reload();
    await tableReady(page);
    check(await page.evaluate(() => document.documentElement.dataset.release) === '2',
          `${on}a new release: the next load shows the new page`);
    checkDialogue(`${on}a new release`, await dialogue(page));
    await checkQuiet(`${on}served and offline`, page);
  } finally {
    await page.close();
    await server.stop().catch(() => {});
    await engine.close();
  }
}

// --- The table kept -----------------------------------------------------------
// Each case starts with nothing kept, and runs on the page opened from the
// file: prepare, when given, is a first visit that keeps the table, then the
// damage named (if any) done to what it kept; then the visit under test,
// with init run before the page's scripts. Storage refused is tried with a
// table kept, as the page asks to open the database only when the browser
// lists it (indexedDB.databases).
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
      else if (how === 'last byte') record.bytes[record.bytes.length - 1] ^= 1;
      else if (how === 'maker') record.maker ^= 1;  // as another release's tool would have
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
// A write that never ends: the transaction neither completes nor aborts.
const storageSilent = () => {
  IDBDatabase.prototype.transaction = function () {
    return {objectStore: () => ({put: () => ({})})};
  };
};
const kept = [
  {name: 'a second visit', prepare: null, source: 'stored', read: 'stored'},
  {name: 'a kept copy with a byte changed', prepare: 'byte', source: 'made', read: 'damaged',
   saved: 'saved'},
  {name: 'a kept copy cut short', prepare: 'length', source: 'made', read: 'damaged',
   saved: 'saved'},
  // The table's length is not a multiple of 4: its last byte is one the
  // checksum takes alone, after the words.
  {name: 'a kept copy with its last byte changed', prepare: 'last byte', source: 'made',
   read: 'damaged', saved: 'saved'},
  {name: "a kept copy made by another release's make_prime_table", prepare: 'maker',
   source: 'made', read: 'other tool', saved: 'saved'},
  {name: 'storage refused as it is opened', prepare: null, init: refuseOpen, source: 'made',
   read: /^refused: SecurityError/, saved: /^refused: SecurityError/},
  {name: 'storage failing to open', prepare: null, init: failOpen, source: 'made',
   read: /^refused: InvalidStateError/, saved: /^refused: InvalidStateError/},
  {name: 'storage full as the table is written', init: storageFull, source: 'made',
   read: 'none', saved: /^refused: QuotaExceededError/},
  {name: 'storage silent as the table is written', workerInit: storageSilent,
   test: {keepTimeoutMs: 6000}, source: 'made', read: 'none', saved: 'refused: no answer'},
];
async function waitUntil(condition, timeoutMs) {
  for (const start = Date.now(); Date.now() - start < timeoutMs;) {
    if (condition()) return true;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return condition();
}
const matches = (value, expected) =>
  (expected instanceof RegExp ? expected.test(String(value)) : value === expected);

async function keptTable(engine, row) {
  const pages = [];
  try {
    // Nothing kept: the database deleted from another file of the site (every
    // file: address shares the page's storage).
    const cleaner = await watchedPage(engine, pathToFileURL(path.join(site.site, 'LICENSE')).href);
    pages.push(cleaner);
    await cleaner.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.deleteDatabase('prime-factors');
      request.onsuccess = request.onerror = request.onblocked = resolve;
    }));
    if (row.prepare !== undefined) {
      const first = await watchedPage(engine, site.fileUrl);
      pages.push(first);
      await tableReady(first);
      check(await tableSaved(first) === 'saved', `${row.name}: the first visit keeps the table`);
      if (row.prepare) await first.evaluate(damage, row.prepare);
      await first.close();
    }
    // A fault of storage is done in the page, which reads the table, and in
    // the table's worker, which keeps it (the test hook's workerInit), or in
    // the worker alone.
    const workerInit = row.workerInit || row.init;
    const test = row.test || workerInit ? {...row.test, workerInit: workerInit && String(workerInit)}
      : null;
    const page = await watchedPage(engine, site.fileUrl, {init: row.init, test});
    pages.push(page);
    const storage = await tableReady(page);
    check(storage.source === row.source && matches(storage.read, row.read) &&
          storage.tableFailure === null,
          `${row.name}: the table ${row.source === 'stored' ? 'kept is taken' : 'is made anew'}`,
          `  ${JSON.stringify(storage)}`);
    if (row.source === 'stored') {
      const steps = await page.evaluate(() => window.primeFactorsPage.tableSteps);
      check(steps && steps.stored === true, `${row.name}: the table's worker did not run`);
      // Opened from the file: nothing to install, no worker registered.
      const offlineParts = await page.evaluate(async () => ({
        manifest: document.querySelector('link[rel="manifest"]') !== null,
        workers: navigator.serviceWorker
          ? await navigator.serviceWorker.getRegistrations().then((r) => r.length, () => 0) : 0,
      }));
      check(!offlineParts.manifest && offlineParts.workers === 0,
            'from the file: no manifest, no service worker', `  ${JSON.stringify(offlineParts)}`);
    }
    if (row.saved && storage.source === 'made') {  // a table taken is not kept again
      const saved = await tableSaved(page);
      check(matches(saved, row.saved), `${row.name}: keeping the table again: ${saved}`);
    }
    // The table's worker ended once the table was kept, or not.
    const ended = await waitUntil(() => page.chromium.workers().length === 0, 10000);
    check(ended, `${row.name}: no worker left`, `  ${page.chromium.workers()}`);
    checkDialogue(row.name, await dialogue(page));
    await checkQuiet(row.name, page);
  } finally {
    for (const page of pages) await page.close();
  }
}

try {
  await attempt('served over http, then offline', () => offline('http'));
  await attempt('served over https, then offline', () => offline('https'));
  const engine = await openEngine(site, 'chromium');
  for (const row of kept) await attempt(row.name, () => keptTable(engine, row));
} finally {
  await site.close();
}
finish();
