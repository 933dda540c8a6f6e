// The page's reading of the program's answers (web/src/results.js), under
// Node: a table of answers with the texts the panel shows and copies, the
// spoken exponents, the reader fed the program's output in chunks of every
// size and answers that must yield nothing, and a few hundred N of a fixed
// seed answered by the real program (the build's own, here or under Node),
// each read, checked again here by its column and its powers, and laid out.
//
//   node results_test.mjs --table <numeriPrimi.txt> -- <program and any runner before it>
import {execFile} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createAnswerReader, describe, mismatch, parseFactors, spokenExponent}
  from '../../web/src/results.js';
import {checker, parseArguments} from './browser.mjs';

const {args, rest: program} = parseArguments();
const {check, finish} = checker('results');
const encoder = new TextEncoder();

// The warnings the reader gives, caught.
const warnings = [];
console.warn = (...words) => warnings.push(words.join(' '));

// Every answer the reader finds in output, fed in chunks of size bytes.
function read(output, size = output.length) {
  const bytes = typeof output === 'string' ? encoder.encode(output) : output;
  const found = [];
  const reader = createAnswerReader((answer) => found.push(answer));
  for (let at = 0; at < bytes.length; at += size) reader.write(bytes.subarray(at, at + size));
  return found;
}
const intro = 'Questo programma scompone un numero N nei suoi fattori primi. \n\nInserisci il valore di N: ';
const closing = 'Inserire un carattere e premere invio per terminare... ';
const answered = (n, factors) => `${intro}I fattori primi di ${n} sono: ${factors}\n\n${closing}`;

// The column of p^k, 15 digits wide: p^k | p down to 1 |.
const powerColumn = (p, k) => Array.from({length: k + 1}, (_, i) =>
  `${String(BigInt(p) ** BigInt(k - i)).padStart(15)} |${i < k ? ` ${p}` : ''}`).join('\n');

// N, the factors as the program writes them, and what the panel makes of
// them: the power line (or the sentence), its spoken form, and the copied text.
const cases = [
  ['1', '', '1 non ha fattori primi.', '1 non ha fattori primi.',
   '1 non ha fattori primi.'],
  ['2', '2  ', '2 è un numero primo.', '2 è un numero primo.',
   '2 è un numero primo.\n\n2 | 2\n1 |'],
  ['4', '2  2  ', '4 = 2^2', '4 uguale 2 alla seconda',
   '4 = 2^2\n\n4 | 2\n2 | 2\n1 |'],
  ['9409', '97  97  ', '9409 = 97^2', '9409 uguale 97 alla seconda',
   '9409 = 97^2\n\n9409 | 97\n  97 | 97\n   1 |'],
  ['360', '2  2  2  3  3  5  ', '360 = 2^3 · 3^2 · 5', '360 uguale 2 alla terza per 3 alla seconda per 5',
   '360 = 2^3 · 3^2 · 5\n\n360 | 2\n180 | 2\n 90 | 2\n 45 | 3\n 15 | 3\n  5 | 5\n  1 |'],
  ['1001', '7  11  13', '1001 = 7 · 11 · 13', '1001 uguale 7 per 11 per 13',
   '1001 = 7 · 11 · 13\n\n1001 | 7\n 143 | 11\n  13 | 13\n   1 |'],
  ['562949953421312', '2  '.repeat(49), '562949953421312 = 2^49',
   '562949953421312 uguale 2 alla quarantanovesima', '562949953421312 = 2^49\n\n' + powerColumn(2, 49)],
  ['617673396283947', '3  '.repeat(31), '617673396283947 = 3^31',
   '617673396283947 uguale 3 alla trentunesima', '617673396283947 = 3^31\n\n' + powerColumn(3, 31)],
  ['999997811598563', '31622741  31622743', '999997811598563 = 31622741 · 31622743',
   '999997811598563 uguale 31622741 per 31622743',
   '999997811598563 = 31622741 · 31622743\n\n999997811598563 | 31622741\n       31622743 | 31622743\n' +
   '              1 |'],
  ['999999999999989', '999999999999989', '999999999999989 è un numero primo.',
   '999999999999989 è un numero primo.',
   '999999999999989 è un numero primo.\n\n999999999999989 | 999999999999989\n              1 |'],
  ['1000000000000000', '2  '.repeat(15) + '5  '.repeat(15), '1000000000000000 = 2^15 · 5^15',
   "1000000000000000 uguale 2 alla quindicesima per 5 alla quindicesima", null],
];
for (const [n, written, shown, spoken, text] of cases) {
  const found = read(answered(n, written));
  const got = found[0] || {};
  const ok = found.length === 1 && got.n === n &&
    (got.kind === 'composite' ? got.line : got.sentence) === shown && got.spoken === spoken &&
    (text === null || got.text === text);
  check(ok, `N = ${n}: ${shown}`, `  got ${JSON.stringify(found)}`);
}
{
  // 10^15's column: halved 15 times, then divided by 5 down to 1.
  const [got] = read(answered('1000000000000000', '2  '.repeat(15) + '5  '.repeat(15)));
  const want = [];
  let q = 10n ** 15n;
  for (const p of [...Array(15).fill(2n), ...Array(15).fill(5n)]) {
    want.push([String(q), String(p)]);
    q /= p;
  }
  want.push(['1', '']);
  check(JSON.stringify(got.column.map((r) => [r.quotient, r.prime])) === JSON.stringify(want) &&
        got.text.split('\n')[17] === '     30517578125 | 5' && got.powers.length === 2,
        'N = 10^15: the column, exact, its figures aligned on the right',
        `  got ${JSON.stringify(got.text)}`);
}

// Exponents read aloud, 2 to 49.
const exponents = [[2, 'alla seconda'], [3, 'alla terza'], [8, "all'ottava"], [10, 'alla decima'],
  [11, "all'undicesima"], [17, 'alla diciassettesima'], [20, 'alla ventesima'],
  [21, 'alla ventunesima'], [23, 'alla ventitreesima'], [26, 'alla ventiseiesima'],
  [28, 'alla ventottesima'], [33, 'alla trentatreesima'], [38, 'alla trentottesima'],
  [40, 'alla quarantesima'], [49, 'alla quarantanovesima']];
const wrong = exponents.filter(([k, word]) => spokenExponent(k) !== word);
check(wrong.length === 0, 'exponents read aloud, "alla terza" to "alla quarantanovesima"',
      wrong.map(([k, word]) => `  ${k}: want ${word}, got ${spokenExponent(k)}`).join('\n'));

// A whole visit's output in chunks of every size from 1 byte: only the
// factorizations, in order, with the other answers between them.
{
  const visit = encoder.encode([
    answered('360', '2  2  2  3  3  5  '),
    `${intro}Il valore di N deve essere compreso tra 1 e 1000000000000000. \n ${closing}`,
    `${intro}\n Il file numeriPrimi.txt non e'  stato trovato. Creare prima il file numeriPrimi.txt. ${closing}`,
    `${intro}Nel file numeriPrimi.txt non ci sono abbastanza numeri primi per calcolare i fattori di 49. ` +
      `\n Calcolare piu' numeri primi e poi ripetere l'operazione. \n ${closing}`,
    // Memory refused after two factors: the list cut short, then the message.
    `${intro}I fattori primi di 12 sono: 2  2  \n Memoria esaurita. ${closing}`,
    answered('999999999999989', '999999999999989'),
    answered('1', ''),
    // Typed ahead in the closing wait, an answer's words are not an answer.
    `${intro}I fattori primi di 6 sono: 2  3\n\n${closing}I fattori primi di 7 sono: x`,
  ].join(''));
  const bad = [];
  for (let size = 1; size <= visit.length; size++) {
    const got = read(visit, size).map((a) => a.n).join(',');
    if (got !== '360,999999999999989,1,6') bad.push(`  chunks of ${size}: ${got}`);
  }
  check(bad.length === 0 && warnings.length === 0,
        'a visit read in chunks of every size: the factorizations only, each once',
        bad.slice(0, 5).join('\n') + warnings.join('\n'));
}

// Answers that do not check: nothing, and a warning for each.
warnings.length = 0;
const refused = [
  ['360', '2  2  2  3  3  ', 'the product of the factors is 72, not 360'],
  ['360', '2  2  3  2  3  5  ', 'the factors decrease at 2'],
  ['12', '1  2  2  3', 'a factor is not above 1: 1'],
  ['12', '2 2 3', 'the factors are not written as the program writes them'],
  ['12', '2   2  3', 'the factors are not written as the program writes them'],
  ['7', '07', 'a factor is not a whole number: 07'],
];
for (const [n, written, why] of refused) {
  const before = warnings.length;
  const found = read(answered(n, written));
  check(found.length === 0 && warnings.length === before + 1 && warnings[before].includes(why),
        `N = ${n} answered "${written}": nothing, and a warning (${why})`,
        `  found ${JSON.stringify(found)}, warnings ${JSON.stringify(warnings.slice(before))}`);
}
check(parseFactors('2  5  ').join() === '2,5' && parseFactors('97').join() === '97' &&
      parseFactors('') !== null && parseFactors(' 2') === null && mismatch('0', []) !== '',
      'the program\'s spacing read back; N = 0 is no answer');

// A few hundred N of a fixed seed, the real program's answers: spread over
// every digit count up to 16, with products of two primes near the square
// root, powers and 10^15 among them.
let seed = 20270102;
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
const numbers = new Set(['1', '2', '4', '9409', '360', '1001', '562949953421312', '617673396283947',
                         '999997811598563', '999999999999989', '1000000000000000']);
while (numbers.size < 300) {
  const digits = 1 + Math.floor(random() * 15);
  let n = BigInt(Math.floor(random() * 10 ** Math.min(digits, 8)));
  while (String(n).length < digits) n = n * 10n + BigInt(Math.floor(random() * 10));
  if (n >= 1n) numbers.add(String(n));
}
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'results_test-'));
fs.symlinkSync(path.resolve(args.table), path.join(scratch, 'numeriPrimi.txt'));
const answerOf = (n) => new Promise((resolve, reject) => {
  const child = execFile(program[0], program.slice(1), {cwd: scratch, encoding: 'buffer'},
    (error, stdout) => (error ? reject(error) : resolve(stdout)));
  child.stdin.end(`${n}\nx\n`);
});
const list = [...numbers];
const outputs = new Array(list.length);
let next = 0;
await Promise.all(Array.from({length: 4}, async () => {
  while (next < list.length) {
    const k = next++;
    outputs[k] = await answerOf(list[k]);
  }
}));
fs.rmSync(scratch, {recursive: true, force: true});
const failed = [];
list.forEach((n, k) => {
  const found = read(outputs[k], 7);
  const got = found[0];
  // Checked here again from what the panel shows: each row's quotient is the
  // next row's times its prime, down to 1; the powers multiply to N; the
  // copied text has the power line (or the sentence) and one line per row.
  let ok = found.length === 1 && got.n === n;
  if (ok && n !== '1') {
    const rows = got.column;
    ok = rows[rows.length - 1].quotient === '1' && rows.slice(0, -1).every((row, i) =>
      BigInt(row.quotient) === BigInt(rows[i + 1].quotient) * BigInt(row.prime));
    ok = ok && got.powers.reduce((p, {prime, exponent}) => p * BigInt(prime) ** BigInt(exponent), 1n) ===
      BigInt(n);
    const lines = got.text.split('\n');
    ok = ok && lines.length === rows.length + 2 && lines[0] === (got.kind === 'prime'
      ? `${n} è un numero primo.` : `${n} = ` + got.powers.map(({prime, exponent}) =>
        (exponent > 1 ? `${prime}^${exponent}` : prime)).join(' · '));
    ok = ok && lines.slice(2).every((l, i) => l === `${rows[i].quotient.padStart(n.length)} |` +
      (rows[i].prime ? ` ${rows[i].prime}` : ''));
  }
  if (!ok) failed.push(`  N = ${n}: ${JSON.stringify(found)}\n  output ${JSON.stringify(outputs[k].toString())}`);
});
check(failed.length === 0 && warnings.length === refused.length,
      `${list.length} N of seed 20270102, the program's answers read, checked and laid out`,
      failed.slice(0, 5).join('\n') + warnings.slice(refused.length).join('\n'));
finish();
