// Bundles the page's modules into classic scripts, which a page opened
// from a file can load: table.js (src/table_start.js), small, first on the
// page after the browser's check, starts the table's worker; page.js
// (src/page_start.js) is the rest; make_prime_table_nosimd.js
// (src/tool_nosimd.js) holds the tool built without SIMD128, loaded only by
// a browser that lacks it. Some imports are text rather than code:
// "make_prime_table-program" and "make_prime_table_nosimd-program" are the
// linked make_prime_table modules, and any path ending in "?worker" is that
// module bundled on its own, minified, as the text of a classic script: the
// table's worker is made of make_prime_table's module and table_worker.js's
// bundle.
//
//   node bundle.mjs <npm folder> <src folder> <make_prime_table.js>
//        <make_prime_table_nosimd.js> <output folder>
import {createRequire} from 'node:module';
import path from 'node:path';

const [npmFolder, sources, toolProgram, toolNoSimd, output] = process.argv.slice(2);
const programs = {'make_prime_table-program': toolProgram,
                  'make_prime_table_nosimd-program': toolNoSimd};
const require = createRequire(path.join(npmFolder, 'package.json'));
const esbuild = require('esbuild');

const asText = {
  name: 'as-text',
  setup(build) {
    build.onResolve({filter: /^make_prime_table(_nosimd)?-program$/}, (args) => ({
      path: programs[args.path],
      namespace: 'text',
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
                make_prime_table_nosimd: path.join(sources, 'tool_nosimd.js')},
  outdir: output,
  plugins: [asText],
});
