// The builds without SIMD128 hold no SIMD128 instruction, and the check can
// tell: each module's WebAssembly must pass Binaryen's validator with only
// the first version's features (wasm-opt --mvp-features) when it is a build
// without SIMD128, and fail it when it is a build with. A module's
// WebAssembly is its .wasm beside its script or, where the script holds it
// (-sSINGLE_FILE: the table's tool, made for a worker), the bytes the script
// itself hands to WebAssembly.instantiate, run in a context of its own as a
// worker would run it: however the script holds them.
//
//   node no_simd_test.mjs <wasm-opt> --plain <module.js>... --simd <module.js>...
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import vm from 'node:vm';
import {checker} from './browser.mjs';

const [wasmOpt, ...rest] = process.argv.slice(2);
const {check, finish} = checker('no_simd');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'no_simd_test-'));

// The bytes script's module instantiates: the script run in a context of
// its own, as a worker, with its factory (the one global it defines that
// ends in "_program") called and WebAssembly.instantiate watched.
async function instantiatedBy(script) {
  let bytes = null;
  const watched = Object.assign(Object.create(WebAssembly), {
    instantiate(binary, imports) {
      if (binary instanceof WebAssembly.Module) throw new Error(`${script}: a module, not bytes`);
      bytes = Buffer.from(ArrayBuffer.isView(binary) ? binary : new Uint8Array(binary));
      return WebAssembly.instantiate(binary, imports);
    },
    instantiateStreaming: undefined,
    compileStreaming: undefined,
  });
  const context = vm.createContext({WebAssembly: watched, fetch, atob, console, performance,
                                    setTimeout, clearTimeout, TextDecoder, URL,
                                    location: {href: pathToFileURL(script).href}});
  context.self = context;
  vm.runInContext(fs.readFileSync(script, 'utf8'), context, {filename: script});
  const factory = Object.keys(context).find((name) => /_program$/.test(name) &&
                                                      typeof context[name] === 'function');
  if (!factory) throw new Error(`${script}: no module factory`);
  await context[factory]({print() {}, printErr() {}});
  if (!bytes) throw new Error(`${script}: no WebAssembly instantiated`);
  return bytes;
}

async function validWithoutSimd(script) {
  let wasm = script.replace(/\.js$/, '.wasm');
  if (!fs.existsSync(wasm)) {
    wasm = path.join(scratch, `${path.basename(script)}.wasm`);
    fs.writeFileSync(wasm, await instantiatedBy(script));
  }
  try {
    execFileSync(wasmOpt, ['--mvp-features', wasm, '-o', path.join(scratch, 'out.wasm')],
                 {stdio: 'pipe'});
    return true;
  } catch {
    return false;
  }
}

let kind = null;
try {
  for (const word of rest) {
    if (word === '--plain' || word === '--simd') {
      kind = word;
      continue;
    }
    const name = path.basename(word);
    if (kind === '--plain') {
      check(await validWithoutSimd(word), `${name}: no SIMD128 instruction`);
    } else {
      check(!(await validWithoutSimd(word)), `${name}: SIMD128 instructions, which the check finds`);
    }
  }
} finally {
  fs.rmSync(scratch, {recursive: true, force: true});
}
finish();
