// The table kept between visits: numeriPrimi.txt's bytes (about 17 MB) in
// the browser's IndexedDB, database "prime-factors", store "tables", one
// record under the key "numeriPrimi.txt" with the bytes, their length, their
// checksum and the checksum of the make_prime_table module that made them.
// A stored table is used only when all three match; anything else (no
// record, a damaged one, one of another release's tool, storage refused,
// full, private or too slow) leaves the page to make the table anew, as on a
// first visit. Nothing here ever rejects: each outcome is a word for the
// page's record.

const databaseName = 'prime-factors';
const storeName = 'tables';
const tableKey = 'numeriPrimi.txt';
// A browser whose storage never answers (it happens in private windows) is
// not waited for longer than this.
const answerTimeoutMs = 5000;

// FNV-1a over the bytes taken as 32-bit words, then the bytes left over,
// seeded with the length. Each step is a one-to-one map of the running value
// for a given word, so a single word changed anywhere always changes the
// result. Computed in JavaScript, as crypto.subtle is missing from pages
// opened from a file in some browsers; 17 MB take a few milliseconds.
export function checksum(bytes) {
  const prime = 0x01000193;
  let hash = (0x811c9dc5 ^ bytes.length) >>> 0;
  const aligned = bytes.byteOffset % 4 === 0 ? bytes : bytes.slice();
  const count = aligned.length >>> 2;
  const words = new Uint32Array(aligned.buffer, aligned.byteOffset, count);
  for (let i = 0; i < count; i++) hash = Math.imul(hash ^ words[i], prime);
  for (let i = count * 4; i < aligned.length; i++) hash = Math.imul(hash ^ aligned[i], prime);
  return hash >>> 0;
}

// The request's result, or its error; a request that never answers fails
// after answerTimeoutMs.
function answer(request, what) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${what}: no answer`)), answerTimeoutMs);
    request.onsuccess = () => { clearTimeout(timer); resolve(request.result); };
    request.onerror = (event) => {
      if (event && event.preventDefault) event.preventDefault();
      clearTimeout(timer);
      reject(request.error || new Error(`${what} failed`));
    };
    request.onblocked = () => { clearTimeout(timer); reject(new Error(`${what}: blocked`)); };
  });
}

// promise, or a failure after answerTimeoutMs.
function withinTimeout(promise, what) {
  let timer = null;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer`)), answerTimeoutMs);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

async function openDatabase() {
  if (typeof indexedDB === 'undefined' || indexedDB === null) throw new Error('no IndexedDB');
  const request = indexedDB.open(databaseName, 1);
  request.onupgradeneeded = () => request.result.createObjectStore(storeName);
  return answer(request, 'indexedDB.open');
}

export const describe = (error) => `${error && error.name ? error.name + ': ' : ''}${
  error && error.message !== undefined ? error.message : error}`;

// Whether a table may be kept: false when the browser lists its databases
// without opening any (indexedDB.databases) and ours is not among them. On a
// first visit there is no database yet, and opening one makes it, which takes
// hundreds of milliseconds on a busy machine before the table's worker may
// start. Rejects when the list does not come.
export async function mayBeKept() {
  if (typeof indexedDB === 'undefined' || !indexedDB || !indexedDB.databases) return true;
  const listed = await withinTimeout(indexedDB.databases(), 'indexedDB.databases');
  return listed.some((d) => d.name === databaseName);
}

// The stored table if it is whole and made by this tool: {bytes, outcome:
// 'stored'}; else {bytes: null, outcome}: 'none', 'damaged', 'other tool'
// or 'refused: <why>'. Asked once mayBeKept has said yes: it opens the
// database, which makes one where there is none.
export async function loadTable(maker) {
  let database = null;
  try {
    database = await openDatabase();
    const store = database.transaction(storeName, 'readonly').objectStore(storeName);
    const record = await answer(store.get(tableKey), 'get');
    if (!record) return {bytes: null, outcome: 'none'};
    if (record.maker !== maker) return {bytes: null, outcome: 'other tool'};
    const bytes = record.bytes instanceof Uint8Array ? record.bytes : null;
    if (!bytes || bytes.length !== record.length || checksum(bytes) !== record.checksum) {
      return {bytes: null, outcome: 'damaged'};
    }
    return {bytes, outcome: 'stored'};
  } catch (error) {
    return {bytes: null, outcome: `refused: ${describe(error)}`};
  } finally {
    if (database) database.close();
  }
}

// Stores the table made by maker. Resolves with 'saved', or 'refused: <why>'
// (storage refused or full: QuotaExceededError, say).
export async function saveTable(bytes, maker) {
  let database = null;
  try {
    database = await openDatabase();
    const transaction = database.transaction(storeName, 'readwrite');
    const done = new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error || new Error('transaction aborted'));
    });
    done.catch(() => {});  // a put() that throws is the error told below
    transaction.objectStore(storeName).put(
      {bytes, length: bytes.length, checksum: checksum(bytes), maker}, tableKey);
    await done;
    return 'saved';
  } catch (error) {
    return `refused: ${describe(error)}`;
  } finally {
    if (database) database.close();
  }
}
