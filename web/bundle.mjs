// Bundles the page's modules into classic scripts, which a page opened
// from a file can load: table.js (src/table_start.js), small, first on the
// page after the browser's check, starts the table's worker; page.js
// (src/page_start.js) is the rest; prime_factors.js and
// prime_factors_nosimd.js (src/program_build.js, src/program_build_nosimd.js)
// each hold a build of prime_factors, the second loaded only by a browser
// that lacks SIMD128, and so does make_prime_table_nosimd.js
// (src/tool_nosimd.js) for the tool. Some imports are not the page's code:
// "prime_factors-program" and "prime_factors_nosimd-program" are the linked
// modules' glue, "prime_factors-wasm" and "prime_factors_nosimd-wasm" their
// WebAssembly, as base64 text (esbuild's base64 loader: a page opened from a
// file may not fetch a .wasm beside it; the page decodes it with the
// browser's Uint8Array.fromBase64, or atob where there is none, which take
// a millisecond or a few where the binary loader's own decoder took a
// fifth of a second); "make_prime_table-program" and
// "make_prime_table_nosimd-program" are the linked make_prime_table modules,
// as text, and any path ending in "?worker" is that module bundled on its
// own, minified, as the text of a classic script: the table's worker is made
// of make_prime_table's module and table_worker.js's bundle.
//
//   node bundle.mjs <npm folder> <src folder> <make_prime_table.js>
//        <make_prime_table_nosimd.js> <prime_factors.js> <prime_factors_nosimd.js>
//        <output folder>
import {createRequire} from 'node:module';
import path from 'node:path';

const [npmFolder, sources, toolProgram, toolNoSimd, program, programNoSimd, output] =
  process.argv.slice(2);
const programs = {'make_prime_table-program': toolProgram,
                  'make_prime_table_nosimd-program': toolNoSimd};
const glue = {'prime_factors-program': program, 'prime_factors_nosimd-program': programNoSimd};
const wasm = {'prime_factors-wasm': program.replace(/\.js$/, '.wasm'),
              'prime_factors_nosimd-wasm': programNoSimd.replace(/\.js$/, '.wasm')};
const require = createRequire(path.join(npmFolder, 'package.json'));
const esbuild = require('esbuild');

const asText = {
  name: 'as-text',
  setup(build) {
    build.onResolve({filter: /^make_prime_table(_nosimd)?-program$/}, (args) => ({
      path: programs[args.path],
      namespace: 'text',
    }));
    build.onResolve({filter: /^prime_factors(_nosimd)?-program$/}, (args) => ({
      path: glue[args.path],
    }));
    build.onResolve({filter: /^prime_factors(_nosimd)?-wasm$/}, (args) => ({
      path: wasm[args.path],
      namespace: 'base64',
    }));
    build.onLoad({filter: /.*/, namespace: 'base64'}, async (args) => ({
      contents: await (await import('node:fs/promises')).readFile(args.path),
      loader: 'base64',
    }));
    build.onResolve({filter: /\?worker$/}, (args) => ({
      path: path.join(args.resolveDir, args.path.replace(/\?worker$/, '')),
      namespace: 'worker',
    }));
    build.onLoad({filter: /.*/, namespace: 'text'}, async (args) => ({
      contents: await (await import('node:fs/promises')).readFile(args.path, 'utf8'),
      loader: 'text',
    }));
    build.onLoad({filter: /.*/, namespace: 'worker'}, async (args) => {
      const bundled = await esbuild.build({...shared, entryPoints: [args.path], write: false});
      return {contents: bundled.outputFiles[0].text, loader: 'text'};
    });
  },
};

const shared = {
  bundle: true,
  format: 'iife',
  target: 'es2020',
  charset: 'utf8',
  // Minified: less for the browser to parse before the table's worker
  // starts, and no comments, which would name the build's own paths (the
  // same sources bundle to the same bytes wherever they are built).
  minify: true,
  legalComments: 'eof',
  nodePaths: [path.join(npmFolder, 'node_modules')],
  logLevel: 'warning',
};

await esbuild.build({
  ...shared,
  entryPoints: {table: path.join(sources, 'table_start.js'),
                page: path.join(sources, 'page_start.js'),
                prime_factors: path.join(sources, 'program_build.js'),
                prime_factors_nosimd: path.join(sources, 'program_build_nosimd.js'),
                make_prime_table_nosimd: path.join(sources, 'tool_nosimd.js')},
  outdir: output,
  plugins: [asText],
});
