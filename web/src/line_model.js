// The line being typed in the page's terminal, apart from the terminal: its
// grapheme clusters, the columns each is drawn in, the keys and pastes that
// edit it, and the bounds on input. No DOM and no xterm.js here, so that
// Node can test it (tests/web/line_test.mjs).
//
// Widths come from the terminal's own Unicode version provider (that of
// @xterm/addon-unicode11, which the terminal draws with): the glue hands
// its wcwidth in, so that where the page thinks a cluster is drawn is where
// the terminal draws it. A cluster is drawn in the columns of its code
// points: a wide East Asian character 2, a combining mark 0 (on its base), a
// tab as spaces up to the next multiple of 8 on the screen's row (the
// program still gets the tab), a mark with no base on a blank.

export const maxLine = 65536;      // characters (UTF-16 code units) of a line
export const maxQueue = 1000;      // lines waiting for the program
export const maxWaiting = 1 << 20; // their characters in all

// The Unicode version provider of @xterm/addon-unicode11, taken from the
// addon as the terminal registers it (the addon's activate registers it
// with the terminal it is given).
export function unicode11(Unicode11Addon) {
  let provider = null;
  new Unicode11Addon().activate({unicode: {register: (p) => { provider = p; }}});
  return provider;
}

// Made at the first text that needs it: making one loads the browser's
// segmentation rules, tens of milliseconds of the page's thread that the
// start of the page should not pay.
let segmenter;
const printableAscii = /^[\t\x20-\x7e]*$/;

// The grapheme clusters of text (Intl.Segmenter, or each character with the
// combining marks after it), width giving a code point's columns. Text of
// printable ASCII and tabs (digits, what the program asks for) breaks
// between every two characters, as Unicode's rules break it (a tab is a
// control, broken around; no other character there joins the next), so it
// needs no segmenter.
export function graphemes(text, width) {
  if (printableAscii.test(text)) return Array.from(text);
  if (segmenter === undefined) {
    segmenter = typeof Intl !== 'undefined' && Intl.Segmenter
      ? new Intl.Segmenter(undefined, {granularity: 'grapheme'}) : null;
  }
  if (segmenter) return Array.from(segmenter.segment(text), (s) => s.segment);
  const clusters = [];
  for (const c of text) {
    const last = clusters.length - 1;
    if (last >= 0 && c !== '\t' && clusters[last] !== '\t' && width(c.codePointAt(0)) === 0) {
      clusters[last] += c;
    } else {
      clusters.push(c);
    }
  }
  return clusters;
}

// Where cluster text lands when drawn from (row, x) on a screen cols wide,
// x === cols being the place after the row's last column (the next character
// wraps). Returns what is written for it and the position after it.
export function place(text, row, x, cols, width) {
  if (text === '\t') {
    if (x >= cols) { row++; x = 0; }
    const w = Math.min(8 - (x % 8), cols - x);
    return {shown: ' '.repeat(w), row, x: x + w};
  }
  const shown = width(text.codePointAt(0)) === 0 ? ' ' + text : text;
  for (const c of shown) {
    const w = width(c.codePointAt(0));
    if (w === 0) continue;
    if (x + w > cols) { row++; x = 0; }
    x += w;
  }
  return {shown, row, x};
}

// Removes escape sequences (CSI, SS3, ESC and one character) from text.
const escapes = /\x1b(?:\[[0-?]*[ -/]*[@-~]|O[\s\S]|[\s\S])?/g;

// A line: its clusters, its length in UTF-16 code units, and the first
// cluster changed since it was last drawn.
export const newLine = () => ({clusters: [], length: 0, changed: 0});

const tooLong = `Testo rifiutato: una riga può avere al massimo ${maxLine} caratteri.`;

// Applies a chunk of input (keys or a paste) to line, whole, or refuses it
// whole: with `waiting` lines of `queued` characters in all waiting already.
// Escape sequences and control characters other than Enter, Backspace,
// Ctrl+U and tab are dropped, the text around them kept. Returns the
// refusal's words (and nothing changed), or the line being typed after it
// and the lines entered (each Enter's).
export function edit(line, data, waiting, queued, width) {
  const text = data.replace(escapes, '');
  const parts = text.split(/\r\n?|\n/);
  if (line.length + parts[0].length > maxLine || parts.some((p) => p.length > maxLine)) {
    return {refused: tooLong};
  }
  if (waiting + parts.length - 1 > maxQueue || queued + text.length > maxWaiting) {
    return {refused: `Testo rifiutato: al massimo ${maxQueue} righe, ${maxWaiting} caratteri in tutto, ` +
                     'possono attendere il programma.'};
  }
  const entered = [];
  let run = '';
  const flush = () => {
    if (!run) return;
    const {clusters} = line;
    const last = clusters.length > 0 ? clusters.pop() : '';
    const joined = graphemes(last + run, width);
    line.changed = Math.min(line.changed, clusters.length + (joined[0] === last ? 1 : 0));
    for (const c of joined) clusters.push(c);
    line.length += run.length;
    run = '';
  };
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    const code = text.charCodeAt(i);
    if (c === '\r' || c === '\n') {
      flush();
      if (c === '\r' && text[i + 1] === '\n') i++;
      entered.push(line);
      line = newLine();
    } else if (c === '\x7f' || c === '\b') {
      flush();
      if (line.clusters.length > 0) {
        line.length -= line.clusters.pop().length;
        line.changed = Math.min(line.changed, line.clusters.length);
      }
    } else if (c === '\x15') {  // Ctrl+U
      flush();
      line.clusters.length = 0;
      line.length = 0;
      line.changed = 0;
    } else if (c === '\t' || (code >= 0x20 && code !== 0x7f && !(code >= 0x80 && code < 0xa0))) {
      run += c;
    }
  }
  flush();
  return {line, entered};
}

// Puts whole (a composition's text after what the line held before it) on
// line in place of its text, or refuses it (the refusal's words returned).
export function compose(line, whole, width) {
  if (whole.length > maxLine) return tooLong;
  const clusters = graphemes(whole, width);
  let same = 0;
  while (same < clusters.length && same < line.clusters.length &&
         clusters[same] === line.clusters[same]) same++;
  line.clusters = clusters;
  line.length = whole.length;
  line.changed = Math.min(line.changed, same);
  return null;
}
