// Which build of the programs this browser runs. Both programs are built
// twice: with WebAssembly SIMD128 (prime_factors.js, and make_prime_table's
// module inside table.js), and without it for the browsers that lack it
// (Safari before 16.4, every iPad held at iPadOS 15), with the same results.
// The builds without SIMD128 are separate scripts of the page's own folder,
// loaded only where SIMD128 is missing: a browser that has it never runs
// them (served, the page's service worker still keeps them, as it keeps
// every file of the page).

// A module that uses a SIMD128 instruction (v128.const), as the programs
// do (-msimd128): a browser that cannot validate it cannot run them.
const simdProbe = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // magic, version
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // type: () -> v128
  0x03, 0x02, 0x01, 0x00,                          // one function of that type
  0x0a, 0x16, 0x01, 0x14, 0x00, 0xfd, 0x0c,        // its code: v128.const 0
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0b,
]);

let simd = null;

// Whether the browser runs WebAssembly SIMD128, asked once.
export function hasSimd() {
  if (simd === null) {
    try {
      simd = typeof WebAssembly === 'object' && WebAssembly.validate(simdProbe);
    } catch {
      simd = false;
    }
  }
  return simd;
}

// Loads one of the page's classic scripts, once: a <script> element, which a
// page opened from a file may load where fetch() may not.
const loading = new Map();
function loadScript(src) {
  if (!loading.has(src)) {
    loading.set(src, new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = () => resolve();
      script.onerror = () => reject(new Error(`${src} could not be loaded`));
      document.head.appendChild(script);
    }));
  }
  return loading.get(src);
}

// The build of prime_factors this browser runs: the one of prime_factors.js,
// or of prime_factors_nosimd.js, loaded now: the factory of its modules
// (-sMODULARIZE), and its WebAssembly as base64 (wasm).
export async function programBuild() {
  if (hasSimd()) return window.primeFactorsProgram;
  await loadScript('prime_factors_nosimd.js');
  return window.primeFactorsProgramNoSimd;
}

// make_prime_table's module as text, for the table's worker: the one given
// (inside table.js), or the one of make_prime_table_nosimd.js, loaded now.
export async function toolText(withSimd) {
  if (hasSimd()) return withSimd;
  await loadScript('make_prime_table_nosimd.js');
  return window.primeFactorsToolNoSimd;
}

// Which build runs: 'simd128' or 'plain'.
export const buildName = () => (hasSimd() ? 'simd128' : 'plain');
