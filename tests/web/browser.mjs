// What the page's browser tests share: the command line, a scratch folder
// with the page's .zip unpacked and served on 127.0.0.1, an engine started
// for it (web/testing/engines.mjs, the one interface to a page in any
// engine, which bench/ uses too), axe-core's check, the screen a dialogue
// shows, and the pass/fail count. The page's state and run records are read
// and waited for with web/testing/page_state.mjs; the static server and the
// reference program's output are web/testing's too.
//
//   node <test>.mjs --npm <folder> --zip <web .zip> --chromium <program>
//        [--firefox <program>] [--webkit <MiniBrowser>]
//        [--webkit-driver <WebKitWebDriver>] [--xvfb-run <program>]
//        [--engine chromium|firefox|webkit]
//        --table <numeriPrimi.txt> --out <folder> [-- <reference program ...>]
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {startEngine} from '../../web/testing/engines.mjs';
import {staticServer} from '../../web/testing/server.mjs';

// The options before "--" (each a path, but --engine's name), and the
// words after it.
export function parseArguments(argv = process.argv) {
  const args = {};
  const split = argv.indexOf('--') < 0 ? argv.length : argv.indexOf('--');
  for (let i = 2; i < split; i += 2) {
    const name = argv[i].replace(/^--/, '');
    args[name] = name === 'engine' ? argv[i + 1] : path.resolve(argv[i + 1]);
  }
  return {args, rest: argv.slice(split + 1)};
}

// A scratch folder with the table linked in and the .zip unpacked; the page's
// file:// and http:// addresses. close() ends it all, and every engine
// started for it (openEngine).
export async function openSite(args, name) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `${name}-`));
  if (args.table) fs.symlinkSync(path.resolve(args.table), path.join(scratch, 'numeriPrimi.txt'));
  const unpacked = path.join(scratch, 'unpacked');
  execFileSync('unzip', ['-q', args.zip, '-d', unpacked]);
  const site = path.join(unpacked, fs.readdirSync(unpacked)[0]);
  const server = staticServer();
  const serverUrl = await server.start(site);
  const engines = [];
  return {
    args, scratch, site, server, engines,
    fileUrl: pathToFileURL(path.join(site, 'index.html')).href,
    serverUrl,
    async close() {
      for (const engine of engines) await engine.close().catch(() => {});
      await server.stop();
      fs.rmSync(scratch, {recursive: true, force: true});
    },
  };
}

// The engine named (chromium, firefox or webkit) for the site's pages, with
// a fresh profile in its scratch folder, closed with the site; options: the
// Chromium-only {chromium: {flags}} (web/testing/engines.mjs).
export async function openEngine(site, name, options = {}) {
  const engine = await startEngine(name, {programs: site.args, scratch: site.scratch,
                                          folder: site.site, ...options});
  site.engines.push(engine);
  return engine;
}

export const plain = (text) => text.split('\n').map((l) => l.replace(/[ \t]+/g, ' ').trimEnd())
  .join('\n').replace(/\n+$/, '');

// axeChecker(npm) gives axeViolations(page): axe-core's (from npm's
// node_modules) violations on the page (an engine's) as it is now, one line
// each; axe is put into the page (by the driver, addScript, as the page's
// policy allows no other script) the first time. Every rule runs. preload
// is off: opened from a file, the page's stylesheets cannot be read through
// the CSSOM, and axe would fetch them again, which a page opened from a
// file may not do (Chromium refuses fetch() of file: addresses) and the
// test would count as an error; only css-orientation-lock needs them, and
// the page locks no orientation.
export function axeChecker(npm) {
  const axeSource = fs.readFileSync(
    createRequire(path.join(npm, 'package.json')).resolve('axe-core/axe.min.js'), 'utf8');
  return async (page) => {
    if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScript(axeSource);
    return page.evaluate(() => window.axe.run(document, {resultTypes: ['violations'], preload: false})
      .then(({violations}) => violations.map((v) => `${v.id} (${v.impact}): ${v.help}: ` +
        v.nodes.map((node) => node.target.join(' ')).join(', '))));
  };
}

// What the screen shows of a run: its standard output with each line the
// program read echoed where it waited for it (waits: the output's length at
// each wait).
export function dialogue(output, waits, lines) {
  let screen = '';
  let at = 0;
  waits.forEach((end, k) => {
    screen += output.subarray(at, end).toString();
    at = end;
    if (k < lines.length) screen += lines[k] + '\n';
  });
  return screen + output.subarray(at).toString();
}

// Counts and prints each check; attempt(what, fn) runs a part of the test,
// fn, and when it throws counts that as a failed check and goes on, so that
// one part's failure hides no later part's checks (true when it did not
// throw); finish() ends the process with the verdict.
export function checker(name) {
  let failures = 0;
  let passes = 0;
  const check = (ok, what, detail = '') => {
    if (ok) {
      console.log(`ok   ${what}`);
      passes++;
    } else {
      failures++;
      console.log(`FAIL ${what}${detail ? '\n' + detail : ''}`);
    }
  };
  return {
    check,
    async attempt(what, fn) {
      try {
        await fn();
        return true;
      } catch (error) {
        check(false, `${what}: stopped`, `  ${error && error.stack || error}`);
        return false;
      }
    },
    finish() {
      console.log(`${name}: ${passes} passed, ${failures} failed`);
      process.exit(failures === 0 ? 0 : 1);
    },
  };
}
