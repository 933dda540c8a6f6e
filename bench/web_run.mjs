// The web part of bench/run --web: times the web edition's page by turns
// with the native program's worst case, in the same rounds, in every engine
// the web build found for its tests (web/testing/browsers.mjs): a first
// visit from file:// each round (web_page.mjs), then Lighthouse's scores and
// metrics (web_lighthouse.mjs, Lighthouse pinned in bench/web/package.json
// and installed with npm ci in the web build's bench-npm: the build and its
// tests never need it). Prints medians: of each figure over the rounds, "-"
// where an engine gives none.
//
//   node web_run.mjs <source folder> <web build> <native prime_factors>
//        <numeriPrimi.txt> <rounds> <pause ms>
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {programsOf} from '../web/testing/browsers.mjs';
import {engineNames} from '../web/testing/engines.mjs';
import {referenceProgram} from '../web/testing/reference.mjs';
import {categories, lighthouseFigures, metrics} from './web_lighthouse.mjs';
import {visitFigures} from './web_page.mjs';

const [source, build, program, table, roundsText, pauseText] = process.argv.slice(2);
const rounds = Number(roundsText);
const pause = Number(pauseText);
// The worst case: the largest prime below 10^15, every table value tried.
const worst = '999999999999989';

// The median of the values given, null and undefined left out; null if none.
function median(values) {
  const sorted = values.filter((v) => v !== null && v !== undefined).sort((a, b) => a - b);
  if (sorted.length === 0) return null;
  const half = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
}

// Lighthouse, installed again only when its package-lock.json is newer.
const lighthouse = path.join(build, 'bench-npm');
const installed = path.join(lighthouse, 'node_modules', '.package-lock.json');
const lock = path.join(source, 'bench', 'web', 'package-lock.json');
if (!fs.existsSync(installed) || fs.statSync(lock).mtimeMs > fs.statSync(installed).mtimeMs) {
  fs.mkdirSync(lighthouse, {recursive: true});
  for (const file of ['package.json', 'package-lock.json']) {
    fs.copyFileSync(path.join(source, 'bench', 'web', file), path.join(lighthouse, file));
  }
  execFileSync('npm', ['ci', '--prefix', lighthouse, '--no-audit', '--no-fund', '--ignore-scripts'],
               {stdio: ['ignore', 'ignore', 'inherit']});
}

const programs = programsOf(build);
const engines = engineNames.filter((engine) => (engine === 'webkit'
  ? ['webkit', 'webkit-driver', 'xvfb-run'].every((name) => programs[name])
  : programs[engine]));
if (!engines.includes('chromium')) throw new Error(`${build}: the web build found no Chromium`);

// The native program reads numeriPrimi.txt from its working folder.
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'web_run-'));
fs.symlinkSync(path.resolve(table), path.join(scratch, 'numeriPrimi.txt'));
const reference = referenceProgram([program], scratch);
const input = path.join(scratch, 'input');
fs.writeFileSync(input, `${worst}\n\n`);

// One run of the native program on the worst case, its wall time in ms.
function nativeRun() {
  const stdin = fs.openSync(input, 'r');
  const start = process.hrtime.bigint();
  const {status, error} = spawnSync(program, [], {cwd: scratch, stdio: [stdin, 'ignore', 'inherit']});
  const end = process.hrtime.bigint();
  fs.closeSync(stdin);
  if (error || status !== 0) throw new Error(`${program} failed (${error || `status ${status}`})`);
  return Number(end - start) / 1e6;
}

const figures = {};  // engine -> label -> the value of each round
const nativeTimes = [];
try {
  for (let round = 0; round < rounds; round++) {
    // The native program's first run after a pause (here, the browser's
    // round) is much slower than the runs that follow it, which are what
    // bench/run's table times: one untimed run first, so that both time the
    // same.
    nativeRun();
    nativeTimes.push(nativeRun());
    for (const engine of engines) {
      const visit = await visitFigures({build, engine, n: worst, pause, reference});
      figures[engine] ??= {};
      for (const [label, value] of Object.entries(visit)) {
        (figures[engine][label] ??= []).push(value);
      }
    }
  }
} finally {
  fs.rmSync(scratch, {recursive: true, force: true});
}

const nativeMs = median(nativeTimes);
console.log();
console.log(`web page, a first visit from file://, N = ${worst}, ${rounds} rounds, medians, ` +
            'by turns with the native program');
console.log(''.padEnd(58) + engines.map((engine) => ` ${engine.padStart(12)}`).join(''));
console.log(`${'native prime_factors, whole run'.padEnd(58)} ${nativeMs.toFixed(1).padStart(9)} ms`);
// A row: its label, the figure's, its unit, whether it is shown as a ratio
// to the native time too, and its decimals.
function row(label, figure, unit, ratio, digits) {
  let line = label.padEnd(58);
  for (const engine of engines) {
    const value = median(figures[engine][figure] || []);
    if (value === null) {
      line += ` ${'-'.padStart(12)}`;
    } else if (ratio) {
      line += ` ${value.toFixed(digits).padStart(6)} ${(value / nativeMs).toFixed(2).padStart(5)}x`;
    } else {
      line += ` ${value.toFixed(digits).padStart(9)} ${unit}`;
    }
  }
  console.log(line);
}
row('first paint with content after opening', 'first_paint', 'ms', false, 1);
row("first prompt (program's first read) after opening", 'prompt', 'ms', false, 1);
row("first prompt on the terminal's screen after opening", 'prompt_shown', 'ms', false, 1);
row('table ready after opening', 'table', 'ms', false, 1);
row('table ready after opening, next visit (kept)', 'table_kept', 'ms', false, 1);
row('N = 2 typed at the first prompt: answered after opening', 'answer_2', 'ms', false, 1);
row('longest task, opening to first prompt on screen', 'long_start', 'ms', false, 1);
row('longest task while N is typed', 'long_typing', 'ms', false, 1);
row('layout shift, summed', 'shift', '  ', false, 4);
row('worst case typed at once: Enter to closing request (x native)', 'at_once', 'ms', true, 1);
row(`worst case typed after ${pause} ms (x native)`, 'after_pause', 'ms', true, 1);
row("worst case at once: Enter to the answer in the page's log", 'heard', 'ms', false, 1);
row('a run from the button: click to first read, 1st run', 'restart_1', 'ms', false, 1);
row('the same, 2nd run from the button', 'restart_2', 'ms', false, 1);
row('the same, 10th run from the button', 'restart_10', 'ms', false, 1);
row('10th run from the button, worst case at once (x native)', 'at_once_10', 'ms', true, 1);
row('memory after 30 more runs from the button, less before', 'memory_30', 'MB', false, 1);

const lighthouseRounds = 3;
const scores = await lighthouseFigures({lighthouse, build, rounds: lighthouseRounds});
const version = JSON.parse(fs.readFileSync(
  path.join(lighthouse, 'node_modules', 'lighthouse', 'package.json'), 'utf8')).version;
console.log();
console.log(`Lighthouse ${version}, mobile preset, the page served gzipped from 127.0.0.1, ` +
            `${lighthouseRounds} runs, medians`);
for (const label of [...categories, ...metrics]) {
  const digits = label === 'cumulative-layout-shift' ? 4 : 0;
  console.log(`${label.padEnd(28)} ${median(scores[label]).toFixed(digits).padStart(10)}`);
}
