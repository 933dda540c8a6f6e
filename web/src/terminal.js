// The terminal on the page: xterm.js sized to its box, and a line
// discipline, as a console gives a program its standard input: what the
// screen shows on the input line is what the program gets.
//
// The line being typed, its clusters and the columns each is drawn in, is
// line_model.js's; the terminal draws with the same widths (those of
// @xterm/addon-unicode11, one provider for both), so the page knows where
// each cluster is drawn, wrapped rows included; Backspace erases the last
// cluster by moving back to where it was drawn and clearing to the end of
// the screen (CSI J). When the terminal is resized, the line is erased
// first and drawn again after. Program output that comes while a line is on
// the screen is written before it: the line is erased, the output written,
// and the line drawn after it.
//
// Enter hands the line over with "\n". Lines entered before the program asks
// for them (a pasted text of several lines, or typing ahead) wait in a queue
// and each is shown where the program reads it, so the screen reads as the
// program's dialogue; once the program has ended, what it did not read is
// taken off the screen. Escape sequences (cursor and function keys) and other
// control characters are ignored; the text around them is kept. Ctrl+U
// erases the line. Tab and Shift+Tab are left to the browser, which moves
// the focus (no keyboard trap): a tab character can only be pasted.
//
// Text that comes without a key of its own (a phone's keyboard: a keydown
// with key code 229 and the text as an input event; a composition;
// dictation) the page takes itself, from each input and composition event
// as it comes, and xterm.js never sees those events: its own handling of
// key code 229 reads the textarea on a timer after the keydown and takes
// the difference, which lost a digit when the timer ran before the text came
// and doubled digits when two keys came before it ran.
//
// Everything is bounded (line_model.js): a line holds at most maxLine
// characters (UTF-16 code units), and at most maxQueue lines of maxWaiting
// characters in all wait. Input that would pass any of them (a keystroke or
// a paste, taken or refused whole) is refused, nothing of it drawn, and the
// note under the terminal (#terminal-note) says so.
import {Terminal} from '@xterm/xterm';
import {FitAddon} from '@xterm/addon-fit';
import {Unicode11Addon} from '@xterm/addon-unicode11';
import {compose as composeLine, edit, newLine, place, unicode11} from './line_model.js';

const encoder = new TextEncoder();

// The widths the terminal draws with, and the line model measures with.
const unicode = unicode11(Unicode11Addon);
const width = (cp) => unicode.wcwidth(cp);

// The font's size: 12 px on a narrow screen (a phone held upright: 44
// columns and more at 360 px), else 15 px; the page's style narrows its
// margins at the same width.
const narrow = typeof matchMedia === 'function' ? matchMedia('(max-width: 480px)') : null;
const fontFor = () => (narrow && narrow.matches ? 12 : 15);

// Makes the terminal in element, in steps that each take a task of the
// page's thread: made and opened (its first measure and render), then
// sized to its box. nextTask() resolves in a later task. Resolves with the
// terminal's interface (below).
export async function createTerminal(element, nextTask = async () => {}) {
  // Without xterm.js's screen-reader mode: its accessibility tree follows
  // the screen only at a repaint, and costs the page's thread on every
  // write; the page's own log (output_log.js) is what a screen reader reads.
  Terminal.strings.promptLabel = 'Riga da scrivere per il programma';
  const term = new Terminal({
    screenReaderMode: false,
    convertEol: true,
    cursorBlink: true,
    fontSize: fontFor(),
    scrollback: 1000,
    reflowCursorLine: true,  // the prompt's row too, when the terminal is resized
    allowProposedApi: true,  // term.unicode
  });
  term.unicode.register(unicode);
  term.unicode.activeVersion = unicode.version;
  const fit = new FitAddon();
  term.loadAddon(fit);
  term.open(element);
  await nextTask();
  fit.fit();

  // The line under the terminal that says why input was refused.
  let note = document.getElementById('terminal-note');
  if (!note) {
    note = document.createElement('p');
    note.setAttribute('role', 'status');
    element.after(note);
  }

  let line = newLine();  // the line being typed
  let queue = [];        // lines entered and not yet read
  let queued = 0;        // their characters
  let waiting = null;    // the reader waiting for the next line
  let accepting = true;
  let output = [];       // program output to write before the line drawn
  let resizing = 0;      // 1: a resize asked for, 2: the terminal being resized

  // What is on the screen: the line drawn (or null), the column it starts
  // at, the place where each of its first `count` clusters was drawn
  // (relative to the start's row) and the place after them, where the cursor
  // is; the terminal's width then.
  let drawn = null;

  // Every write counts, so that a look at the cursor is made only once the
  // terminal has parsed everything written before it.
  let writes = 0;
  const out = (data) => { writes++; term.write(data); };

  let syncAsked = false;
  function askSync() {
    if (syncAsked) return;
    syncAsked = true;
    const at = writes;
    term.write('', () => {
      syncAsked = false;
      if (writes !== at) askSync();
      else sync();
    });
  }

  // Moves the cursor from the end of what is drawn to (row, x) of the line
  // drawn, and clears from there to the end of the screen.
  function eraseFrom(row, x) {
    const up = drawn.row - row;
    out((up > 0 ? `\x1b[${up}A` : '') + `\x1b[${x + 1}G\x1b[J`);
    drawn.row = row;
    drawn.x = x;
  }

  // Erases the line drawn, if any; returns the cursor's column after. A line
  // whose start has scrolled out of the screen cannot be reached: it is left
  // as it is, and the next drawing starts on a row of its own.
  function eraseAll() {
    if (!drawn) return null;
    let x = drawn.startX;
    if (drawn.count > 0 || drawn.row > 0) {
      if (drawn.row > term.buffer.active.cursorY || drawn.cols !== term.cols) {
        out('\r\n');
        x = 0;
      } else if (drawn.startX >= drawn.cols) {
        eraseFrom(1, 0);
        x = 0;
      } else {
        eraseFrom(0, drawn.startX);
      }
    }
    drawn = null;
    return x;
  }

  // Draws lineToDraw from its first changed cluster on, erasing what was drawn
  // of it from there.
  function draw(lineToDraw, startX) {
    if (!drawn) {
      drawn = {line: lineToDraw, startX, cols: term.cols, count: 0, rows: [], xs: [], row: 0, x: startX};
      lineToDraw.changed = 0;
    }
    const {clusters} = lineToDraw;
    const cols = drawn.cols;
    let k = Math.min(lineToDraw.changed, drawn.count);
    if (k < drawn.count) {
      // Back to where cluster k was drawn; a cluster at the start of a
      // wrapped row is redrawn with the one before it, so that the row stays
      // marked as the continuation of the one before.
      while (k > 0 && (drawn.xs[k] >= cols || (drawn.rows[k] > 0 && drawn.xs[k] === 0))) k--;
      if (drawn.xs[k] >= cols) eraseFrom(drawn.rows[k] + 1, 0);
      else eraseFrom(drawn.rows[k], drawn.xs[k]);
      drawn.row = drawn.rows[k];
      drawn.x = drawn.xs[k];
      drawn.count = k;
    }
    let text = '';
    let {row, x} = drawn;
    for (let i = drawn.count; i < clusters.length; i++) {
      drawn.rows[i] = row;
      drawn.xs[i] = x;
      const placed = place(clusters[i], row, x, cols, width);
      text += placed.shown;
      row = placed.row;
      x = placed.x;
    }
    if (text) out(text);
    drawn.rows.length = drawn.xs.length = clusters.length;
    drawn.count = clusters.length;
    drawn.row = row;
    drawn.x = x;
    lineToDraw.changed = Infinity;
  }

  // Resizes the terminal to its box, the cursor kept after the same
  // characters of its line. xterm.js rewraps the rows of the cursor's line
  // (reflowCursorLine) but only keeps the cursor's column, when the width
  // changes; the cursor is put back where its line's text now puts it.
  function resize() {
    const buffer = term.buffer.active;
    const startOf = (y) => {
      while (y > 0 && buffer.getLine(y) && buffer.getLine(y).isWrapped) y--;
      return y;
    };
    let y = buffer.baseY + buffer.cursorY;
    const offset = (y - startOf(y)) * term.cols + buffer.cursorX;
    if (term.options.fontSize !== fontFor()) term.options.fontSize = fontFor();
    fit.fit();
    term.scrollToBottom();
    y = buffer.baseY + buffer.cursorY;
    const row = startOf(y) + Math.floor(offset / term.cols);
    const down = row - y;
    out((down < 0 ? `\x1b[${-down}A` : '\n'.repeat(down)) + `\x1b[${(offset % term.cols) + 1}G`);
  }

  // Brings the screen in line with the state: output first, then the line
  // the program reads next (or the one being typed) drawn after it, handed
  // over when the program waits. Runs only once everything written is parsed.
  function sync() {
    if (resizing === 2) return;  // asked again once resized
    if (resizing === 1) {
      // The line is erased, the terminal resized, then the line drawn again.
      eraseAll();
      resizing = 2;
      term.write('', () => {
        resize();
        resizing = 0;
        askSync();
      });
      return;
    }
    if (output.length > 0) {
      eraseAll();
      for (const bytes of output) out(bytes);
      output = [];
      askSync();
      return;
    }
    // Once the program has ended, nothing it did not read stays on the screen.
    const next = !accepting ? null : queue.length > 0 ? queue[0] : line;
    let x = drawn && (drawn.line !== next || drawn.cols !== term.cols) ? eraseAll() : null;
    if (!next) return;
    const handOver = waiting && queue.length > 0;
    if (!drawn && next.clusters.length === 0 && !handOver) return;
    if (!drawn && x === null) x = term.buffer.active.cursorX;
    draw(next, x);
    if (handOver) {
      out('\r\n');
      drawn = null;
      queue.shift();
      queued -= next.length;
      const resolve = waiting;
      waiting = null;
      resolve(encoder.encode(next.clusters.join('') + '\n'));
      if (queue.length > 0 || line.clusters.length > 0) askSync();
    }
  }

  function say(text) {
    note.textContent = text;
  }

  // Takes a chunk of input (keys or a paste) whole, or refuses it whole.
  // Input once the program has ended is told to the page (an "ignoredinput"
  // event on the terminal's element), which says why nothing happens.
  function take(data) {
    if (!accepting) {
      element.dispatchEvent(new Event('ignoredinput'));
      return;
    }
    const edited = edit(line, data, queue.length, queued, width);
    if (edited.refused) {
      say(edited.refused);
      return;
    }
    line = edited.line;
    if (edited.entered.length > 0) {
      composing = null;  // a composition not ended is entered as it shows
      for (const entered of edited.entered) {
        queue.push(entered);
        queued += entered.length;
      }
      say('');
    }
    askSync();
  }

  term.onData(take);

  // The text of a composition not ended is on the line as it shows now:
  // composing holds the line's text before it (null when none is under
  // way), and each change of the composition replaces what follows it.
  let composing = null;
  function compose(text) {
    if (!accepting) {
      element.dispatchEvent(new Event('ignoredinput'));
      return;
    }
    const refused = composeLine(line, composing + text, width);
    if (refused) say(refused);
    else askSync();
  }

  // A phone's keyboard, dictation and compositions: taken from each event as
  // it comes, once, and kept from xterm.js (listeners on the terminal's
  // element, in the capture phase, run before its own on the textarea).
  // A keydown with key code 229 only says that text follows; its text comes
  // as an input event (or a composition) and is taken from that.
  const textarea = term.textarea;
  const mine = (event) => event.target === textarea;
  let justComposed = null;  // the text of a composition just ended
  term.element.addEventListener('keydown', (event) => {
    if (mine(event) && (event.keyCode === 229 || event.isComposing)) event.stopImmediatePropagation();
  }, true);
  term.element.addEventListener('compositionstart', (event) => {
    if (!mine(event)) return;
    event.stopImmediatePropagation();
    justComposed = null;
    composing = line.clusters.join('');
  }, true);
  term.element.addEventListener('compositionupdate', (event) => {
    if (!mine(event)) return;
    event.stopImmediatePropagation();
    if (composing !== null) compose(event.data || '');
  }, true);
  term.element.addEventListener('compositionend', (event) => {
    if (!mine(event)) return;
    event.stopImmediatePropagation();
    if (composing !== null) {
      compose(event.data || '');
      composing = null;
      justComposed = event.data || '';
      // Where a browser sends the composition's text again as an input event
      // after its end (WebKit's insertFromComposition), that one is skipped.
      setTimeout(() => { justComposed = null; });
    }
  }, true);
  let selected = 0;  // the characters selected when a deletion began
  term.element.addEventListener('beforeinput', (event) => {
    if (!mine(event)) return;
    selected = textarea.selectionEnd - textarea.selectionStart;
  }, true);
  term.element.addEventListener('input', (event) => {
    if (!mine(event)) return;
    event.stopImmediatePropagation();
    const {inputType, data} = event;
    if (composing !== null && (event.isComposing || inputType === 'insertCompositionText')) {
      compose(data || '');
    } else if (inputType === 'insertFromComposition' || inputType === 'insertCompositionText' ||
               (justComposed !== null && data === justComposed)) {
      justComposed = null;
    } else if (inputType === 'deleteContentBackward' || inputType === 'deleteWordBackward') {
      take('\x7f'.repeat(Math.max(1, selected)));
    } else if (inputType === 'insertLineBreak' || inputType === 'insertParagraph') {
      take('\r');
    } else if (data) {
      take(data);
    }
  }, true);

  // Tab and Shift+Tab move the focus, as everywhere on the page.
  term.attachCustomKeyEventHandler((event) =>
    !(event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey));

  // The keyboard for numbers, with its Enter key shown as "go"; nothing is
  // filtered, so the closing request still takes any character. An
  // iPhone's number pad has no Enter key at all: there the keyboard is the
  // usual one.
  if (!/iPhone|iPod/.test(navigator.userAgent)) textarea.setAttribute('inputmode', 'numeric');
  textarea.setAttribute('enterkeyhint', 'go');
  if (document.getElementById('terminal-help')) textarea.setAttribute('aria-describedby', 'terminal-help');

  new ResizeObserver(() => {
    const size = fit.proposeDimensions();
    if (!size || (size.cols === term.cols && size.rows === term.rows &&
                  term.options.fontSize === fontFor())) return;
    if (!resizing) resizing = 1;
    askSync();
  }).observe(element);

  return {
    term,
    // The next line typed, as bytes with its "\n".
    nextLine() {
      return new Promise((resolve) => {
        waiting = resolve;
        askSync();
      });
    },
    write(bytes) {
      if (output.length > 0 || resizing || (drawn && (drawn.count > 0 || drawn.row > 0))) {
        output.push(bytes);
        askSync();
      } else {
        drawn = null;
        out(bytes);
      }
    },
    // A fresh screen and no pending input, for a new run; or no input at all.
    reset() {
      writes++;
      term.reset();
      line = newLine();
      queue = [];
      queued = 0;
      output = [];
      drawn = null;
      waiting = null;
      say('');
    },
    // Whether the terminal takes input. Once it takes none (the program
    // ended), its cursor is hidden, as nothing typed goes anywhere; the
    // focus stays, so that a phone's keyboard stays up for the next run.
    accept(on) {
      accepting = on;
      composing = null;
      term.options.cursorBlink = on;
      out(on ? '\x1b[?25h' : '\x1b[?25l');
      if (on) term.focus();
      askSync();
    },
  };
}
