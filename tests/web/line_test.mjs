// The terminal's line model (web/src/line_model.js) under Node, with the
// widths of the terminal's own Unicode provider (@xterm/addon-unicode11,
// from the build's npm folder): a table of line-editing cases (typing,
// Backspace over tabs, combining marks, wide characters and emoji clusters,
// Ctrl+U, escape sequences and control characters, Enter), where each
// cluster is drawn on a narrow screen, compositions, and the bounds on a
// line and on the lines waiting, taken at the bound and refused past it;
// the editing cases again without Intl.Segmenter, as in a browser that has
// none.
//
//   node line_test.mjs --npm <folder>
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {checker, parseArguments} from './browser.mjs';

const {args} = parseArguments();
const {check, attempt, finish} = checker('lines');
const model = new URL('../../web/src/line_model.js', import.meta.url);
const lines = await import(model);
const {Unicode11Addon} = await import(pathToFileURL(
  path.join(args.npm, 'node_modules/@xterm/addon-unicode11/lib/addon-unicode11.mjs')));
const unicode = lines.unicode11(Unicode11Addon);
const width = (cp) => unicode.wcwidth(cp);
const show = (value) => JSON.stringify(value);

// The provider, and the columns of a few characters as the terminal draws them.
check(unicode && unicode.version === '11', 'the provider is Unicode 11\'s', show(unicode && unicode.version));
const widths = [['1', 1], ['\t', 0], ['é', 1], ['\u0301', 0], ['世', 2], ['Ａ', 2], ['가', 2],
                ['\u1160', 0], ['\u200d', 0], ['😀', 2], ['🏽', 2], ['🇮', 1]];
for (const [c, want] of widths) {
  const got = width(c.codePointAt(0));
  check(got === want, `width of ${show(c)}: ${want}`, `  got ${got}`);
}

// Each case: the chunks of input in turn (keys or pastes, as the terminal
// gives them: Backspace "\x7f", Ctrl+U "\x15"), the line after them, its
// clusters and the lines entered. segmenter: the case's clusters are those
// of Unicode's rules, which the plain fallback does not follow.
const cases = [
  {name: 'typed, Backspace, typed: 12, Backspace, 3', chunks: ['1', '2', '\x7f', '3'], want: ['1', '3']},
  {name: 'Backspace on an empty line: 2 Backspaces, 1', chunks: ['\x7f\x7f', '1'], want: ['1']},
  {name: 'tab then Backspace: 1, tab, Backspace, 2', chunks: ['1', '\t', '\x7f', '2'], want: ['1', '2']},
  {name: '1, tab, Backspace, Backspace, 5', chunks: ['1', '\t', '\x7f', '\x7f', '5'], want: ['5']},
  {name: 'decomposed é pasted, Backspace, 3', chunks: ['e\u0301', '\x7f', '3'], want: ['3']},
  {name: 'decomposed é is one cluster', chunks: ['1e\u03012'], want: ['1', 'e\u0301', '2']},
  {name: 'a mark joins the letter typed before it: 1e typed, U+0301 pasted, Backspace, 2',
   chunks: ['1', 'e', '\u0301', '\x7f', '2'], want: ['1', '2']},
  {name: 'a mark joins the letter typed before it, kept', chunks: ['1e', '\u0301'], want: ['1', 'e\u0301']},
  {name: 'marks without a base: U+0301 U+0302 pasted, 2 Backspaces, 6',
   chunks: ['\u0301\u0302', '\x7f', '\x7f', '6'], want: ['6']},
  {name: 'wide characters: 世界 pasted, 2 Backspaces, 4', chunks: ['世界', '\x7f', '\x7f', '4'], want: ['4']},
  {name: 'wide characters: 世界 pasted, Backspace', chunks: ['世界', '\x7f'], want: ['世']},
  {name: 'Hangul jamo make one cluster: 1, 가 decomposed, 2', chunks: ['1\u1100\u11612'],
   want: ['1', '\u1100\u1161', '2']},
  {name: 'an emoji with its skin tone, one cluster: Backspace erases both', segmenter: true,
   chunks: ['7👍🏽', '\x7f'], want: ['7']},
  {name: 'a family of three (ZWJ), one cluster', segmenter: true,
   chunks: ['1👨\u200d👩\u200d👧2'], want: ['1', '👨\u200d👩\u200d👧', '2']},
  {name: 'a flag, one cluster: Backspace erases both regional indicators', segmenter: true,
   chunks: ['5🇮🇹', '\x7f'], want: ['5']},
  {name: 'Ctrl+U erases the line: 99, Ctrl+U, 8', chunks: ['99', '\x15', '8'], want: ['8']},
  {name: 'a chunk starting with ESC: CSI D, 5, SS3 P, 6 pasted', chunks: ['\x1b[D5\x1bOP6'], want: ['5', '6']},
  {name: 'cursor and function keys: 1, ←, ↑, F1, Home, 2',
   chunks: ['1', '\x1b[D', '\x1b[A', '\x1bOP', '\x1b[H', '2'], want: ['1', '2']},
  {name: 'other controls dropped: BEL, NUL, C1 CSI', chunks: ['1\x072\x003\x9b4'], want: ['1', '2', '3', '4']},
  {name: 'Enter in a paste: CRLF, LF and CR each end a line',
   chunks: ['12\r\n34\n56\r7'], want: ['7'], entered: ['12', '34', '56']},
  {name: 'an empty line entered', chunks: ['\r'], want: [], entered: ['']},
];

// The text of a line and its length, checked against its clusters.
const text = (line) => line.clusters.join('');

function editCases(api, label) {
  for (const c of cases) {
    if (label && c.segmenter) continue;
    const name = `${label ? label + ': ' : ''}${c.name}`;
    let line = api.newLine();
    const entered = [];
    let refused = null;
    for (const chunk of c.chunks) {
      const edited = api.edit(line, chunk, entered.length, 0, width);
      if (edited.refused) refused = edited.refused;
      else {
        line = edited.line;
        entered.push(...edited.entered.map(text));
      }
    }
    const lengthRight = line.length === text(line).length;
    check(!refused && show(line.clusters) === show(c.want) && show(entered) === show(c.entered || []) &&
          lengthRight, name,
          `  want ${show(c.want)}, entered ${show(c.entered || [])}\n` +
          `  got  ${show(line.clusters)}, entered ${show(entered)}, length ${line.length}` +
          `${refused ? `, refused: ${refused}` : ''}`);
  }
}

await attempt('editing', () => editCases(lines, ''));

// What is redrawn: the first cluster changed since the line was drawn (the
// terminal marks a drawn line changed at Infinity).
const redrawn = [
  {name: 'a digit typed after 12', drawn: '12', chunk: '3', want: 2},
  {name: 'a mark joining the last letter', drawn: '1e', chunk: '\u0301', want: 1},
  {name: 'Backspace after 123', drawn: '123', chunk: '\x7f', want: 2},
  {name: 'Ctrl+U', drawn: '123', chunk: '\x15', want: 0},
];
for (const r of redrawn) {
  const {line} = lines.edit(lines.newLine(), r.drawn, 0, 0, width);
  line.changed = Infinity;
  lines.edit(line, r.chunk, 0, 0, width);
  check(line.changed === r.want, `redrawn from cluster ${r.want}: ${r.name}`, `  got ${line.changed}`);
}

// Where a cluster is drawn from (row, x) on a screen of cols columns, and
// what is written for it.
const places = [
  {name: 'a digit', at: ['7', 0, 3, 17], want: {shown: '7', row: 0, x: 4}},
  {name: 'a wide character in the last two columns', at: ['世', 0, 15, 17], want: {shown: '世', row: 0, x: 17}},
  {name: 'a wide character in the last column wraps', at: ['世', 0, 16, 17], want: {shown: '世', row: 1, x: 2}},
  {name: 'a wide character after the row\'s end', at: ['世', 1, 17, 17], want: {shown: '世', row: 2, x: 2}},
  {name: 'é decomposed in the last column', at: ['e\u0301', 0, 16, 17], want: {shown: 'e\u0301', row: 0, x: 17}},
  {name: 'a mark without a base, on a blank', at: ['\u0301', 0, 2, 17], want: {shown: ' \u0301', row: 0, x: 3}},
  {name: 'a tab to the next multiple of 8', at: ['\t', 0, 1, 17], want: {shown: ' '.repeat(7), row: 0, x: 8}},
  {name: 'a tab stops at the row\'s end', at: ['\t', 0, 12, 14], want: {shown: ' '.repeat(2), row: 0, x: 14}},
  {name: 'a tab after the row\'s end', at: ['\t', 0, 17, 17], want: {shown: ' '.repeat(8), row: 1, x: 8}},
  {name: 'an emoji with its skin tone', at: ['👍🏽', 0, 0, 80], want: {shown: '👍🏽', row: 0, x: 4}},
  {name: 'a family of three', at: ['👨\u200d👩\u200d👧', 0, 0, 80], want: {shown: '👨\u200d👩\u200d👧', row: 0, x: 6}},
  // As the terminal draws it: each person in two columns, the last one on
  // the next row.
  {name: 'a family of three across a row\'s end', at: ['👨\u200d👩\u200d👧', 0, 13, 17],
   want: {shown: '👨\u200d👩\u200d👧', row: 1, x: 2}},
];
for (const p of places) {
  const got = lines.place(...p.at, width);
  check(show(got) === show(p.want), `drawn: ${p.name}`, `  want ${show(p.want)}\n  got  ${show(got)}`);
}

// The bounds: 65,536 characters a line; 1,000 lines of 1 MiB in all waiting.
const longLine = 'Testo rifiutato: una riga può avere al massimo 65536 caratteri.';
const tooMany = 'Testo rifiutato: al massimo 1000 righe, 1048576 caratteri in tutto, possono attendere il programma.';
const bounds = [
  {name: 'a line of 65,536 characters', line: '', chunk: '1'.repeat(65536), waiting: 0, queued: 0},
  {name: 'a key more on a line of 65,536', line: '1'.repeat(65536), chunk: '5', refused: longLine},
  {name: 'a key more on a line of 65,535', line: '1'.repeat(65535), chunk: '5'},
  {name: 'a paste of 65,537 characters', line: '', chunk: '1'.repeat(65537), refused: longLine},
  {name: 'a second line of 65,537 characters', line: '', chunk: `12\n${'1'.repeat(65537)}\n`, refused: longLine},
  {name: 'a third line of 65,536 characters', line: '', chunk: `12\n3\n${'1'.repeat(65536)}\n`},
  {name: 'a paste of 1,000 lines', line: '', chunk: '1\n'.repeat(1000)},
  {name: 'a paste of 1,001 lines', line: '', chunk: '1\n'.repeat(1001), refused: tooMany},
  {name: 'a line more with 999 waiting', line: '', chunk: '1\n', waiting: 999},
  {name: 'a line more with 1,000 waiting', line: '', chunk: '1\n', waiting: 1000, refused: tooMany},
  {name: 'to 1 MiB waiting in all', line: '', chunk: '1\n', queued: (1 << 20) - 2},
  {name: 'past 1 MiB waiting in all', line: '', chunk: '12\n', queued: (1 << 20) - 2, refused: tooMany},
  {name: '20 lines of 60,000 characters', line: '', chunk: `${'0'.repeat(59999)}1\n`.repeat(20), refused: tooMany},
];
for (const b of bounds) {
  let line = lines.newLine();
  if (b.line) line = lines.edit(line, b.line, 0, 0, width).line;
  const before = text(line);
  const edited = lines.edit(line, b.chunk, b.waiting || 0, b.queued || 0, width);
  if (b.refused) {
    check(edited.refused === b.refused && text(line) === before, `${b.name}: refused with a word, nothing taken`,
          `  got ${show(edited.refused)}, the line ${text(line).length} characters`);
  } else {
    const taken = edited.entered ? edited.entered.reduce((n, l) => n + l.length, edited.line.length) : 0;
    check(!edited.refused && taken === before.length + b.chunk.replace(/\n/g, '').length, `${b.name}: taken`,
          `  got ${show(edited.refused || taken)}`);
  }
}

// A composition replaces what follows the line's text before it.
{
  const {line} = lines.edit(lines.newLine(), '12', 0, 0, width);
  line.changed = Infinity;
  const refused = lines.compose(line, '12' + '3e\u0301', width);
  check(refused === null && show(line.clusters) === show(['1', '2', '3', 'e\u0301']) && line.length === 5 &&
        line.changed === 2, 'a composition after 12', `  got ${show(line.clusters)}, changed ${line.changed}`);
  lines.compose(line, '12' + '4', width);
  check(show(line.clusters) === show(['1', '2', '4']) && line.changed === 2, 'the composition changed',
        `  got ${show(line.clusters)}, changed ${line.changed}`);
  check(lines.compose(line, '1'.repeat(65537), width) === longLine && text(line) === '124',
        'a composition of 65,537 characters refused', `  the line ${show(text(line))}`);
}

// Without Intl.Segmenter: the plain clusters (each character with the
// combining marks after it), in a fresh instance of the model.
const segmenter = Intl.Segmenter;
delete Intl.Segmenter;
try {
  const plain = await import(`${model}?no-segmenter`);
  await attempt('editing without Intl.Segmenter', () => editCases(plain, 'no Intl.Segmenter'));
} finally {
  Intl.Segmenter = segmenter;
}
finish();
