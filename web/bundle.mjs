// Bundles the page's modules into one classic script, which a page opened
// from a file can load. Two imports are text rather than code:
// "make_prime_table-program" is the linked make_prime_table module, and any
// path ending in "?text" is that file's own text; the worker is made of both.
//
//   node bundle.mjs <npm folder> <entry module> <make_prime_table.js> <output>
import {createRequire} from 'node:module';
import path from 'node:path';

const [npmFolder, entry, toolProgram, output] = process.argv.slice(2);
const require = createRequire(path.join(npmFolder, 'package.json'));
const esbuild = require('esbuild');

const asText = {
  name: 'as-text',
  setup(build) {
    build.onResolve({filter: /^make_prime_table-program$/}, () => ({
      path: toolProgram,
      namespace: 'text',
    }));
    build.onResolve({filter: /\?text$/}, (args) => ({
      path: path.join(args.resolveDir, args.path.replace(/\?text$/, '')),
      namespace: 'text',
    }));
    build.onLoad({filter: /.*/, namespace: 'text'}, async (args) => ({
      contents: await (await import('node:fs/promises')).readFile(args.path, 'utf8'),
      loader: 'text',
    }));
  },
};

await esbuild.build({
  entryPoints: [entry],
  outfile: output,
  bundle: true,
  format: 'iife',
  target: 'es2020',
  charset: 'utf8',
  // Without comments, which would name the build's own paths: the same
  // sources bundle to the same bytes wherever they are built.
  minifyWhitespace: true,
  legalComments: 'eof',
  nodePaths: [path.join(npmFolder, 'node_modules')],
  plugins: [asText],
  logLevel: 'warning',
});
