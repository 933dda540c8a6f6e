// The builds without SIMD128 hold no SIMD128 instruction, and the check can
// tell: each module's WebAssembly (its .wasm beside its script, or inside the
// script as base64, by -sSINGLE_FILE) must pass Binaryen's validator with only
// the first version's features (wasm-opt --mvp-features) when it is a build
// without SIMD128, and fail it when it is a build with.
//
//   node no_simd_test.mjs <wasm-opt> --plain <module.js>... --simd <module.js>...
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {checker} from './browser.mjs';

const [wasmOpt, ...rest] = process.argv.slice(2);
const {check, finish} = checker('no_simd');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'no_simd_test-'));

function validWithoutSimd(script) {
  let wasm = script.replace(/\.js$/, '.wasm');
  if (!fs.existsSync(wasm)) {
    const text = fs.readFileSync(script, 'utf8');
    const found = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(text);
    if (!found) throw new Error(`${script}: no WebAssembly inside or beside it`);
    wasm = path.join(scratch, `${path.basename(script)}.wasm`);
    fs.writeFileSync(wasm, Buffer.from(found[1], 'base64'));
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
      check(validWithoutSimd(word), `${name}: no SIMD128 instruction`);
    } else {
      check(!validWithoutSimd(word), `${name}: SIMD128 instructions, which the check finds`);
    }
  }
} finally {
  fs.rmSync(scratch, {recursive: true, force: true});
}
finish();
