// What a browser test asked of the page: window.primeFactorsTest, which only
// a test sets before the page loads, read here once and nowhere else. Each
// field has, when no test asked, the value the page uses for its users: no
// fault, the page's own time limits, the table kept and taken from storage.
// Apart from the faults and limits a test asks for, a test changes nothing
// the page does: what it may ask to see (the table's SHA-256) is only
// recorded for it.
//
// The page's two scripts (table.js and page.js) each bundle this module, and
// each reads the same object.
const asked = (typeof window === 'object' && window.primeFactorsTest) || null;
const text = (value) => (typeof value === 'string' ? value : null);
const limit = (value) => (typeof value === 'number' && value > 0 ? value : null);

export const hooks = Object.freeze({
  // A fault inside the visit's first run once its first line is handed over
  // ('after-input'; program.js).
  programFault: text(asked && asked.programFault),
  // A fault of the table's worker (table_worker.js lists them).
  workerFault: text(asked && asked.workerFault),
  // The source of a function each of the page's workers runs before its own
  // script: the test's storage faults there.
  workerInit: text(asked && asked.workerInit),
  // Time limits in milliseconds, in place of the page's own (table.js).
  tableTimeoutMs: limit(asked && asked.tableTimeoutMs),
  keepTimeoutMs: limit(asked && asked.keepTimeoutMs),
  // Whether the table, once made, is held back until the test calls
  // window.primeFactorsTest.releaseTable (offerRelease, below).
  holdTable: Boolean(asked && asked.holdTable),
  // Whether storage is left alone, neither read nor written: asked for
  // ('off'), or implied by a worker fault or time limit, which the worker
  // must then run to meet.
  storageOff: Boolean(asked && (asked.tableStorage === 'off' || text(asked.workerFault) ||
                                limit(asked.tableTimeoutMs))),
  // Whether the test wants the table's SHA-256 (main.js records it).
  tableHash: Boolean(asked && asked.tableHash),
});

// Gives the test the function that releases a table held back (holdTable).
export function offerRelease(release) {
  asked.releaseTable = release;
}
