// The terminal on the page: xterm.js with its screen-reader mode, sized to
// its box, and a line discipline for typing (echo, backspace, Enter hands
// over the line with "\n"), as a console gives a program its standard input.
import {Terminal} from '@xterm/xterm';
import {FitAddon} from '@xterm/addon-fit';

const encoder = new TextEncoder();

export function createTerminal(element) {
  const term = new Terminal({
    screenReaderMode: true,
    convertEol: true,
    cursorBlink: true,
    fontSize: 15,
    scrollback: 1000,
  });
  const fit = new FitAddon();
  term.loadAddon(fit);
  term.open(element);
  fit.fit();
  new ResizeObserver(() => fit.fit()).observe(element);

  let line = '';      // the line being typed
  const lines = [];   // lines typed and not yet read
  let waiting = null; // the reader waiting for the next line
  let accepting = true;

  function deliver(text) {
    const bytes = encoder.encode(text);
    if (waiting) {
      const resolve = waiting;
      waiting = null;
      resolve(bytes);
    } else {
      lines.push(bytes);
    }
  }

  term.onData((data) => {
    if (!accepting || data.startsWith('\x1b')) return;  // no program, or a cursor key
    for (const c of data) {
      if (c === '\r' || c === '\n') {
        term.write('\r\n');
        deliver(line + '\n');
        line = '';
      } else if (c === '\x7f' || c === '\b') {
        if (line.length > 0) {
          line = Array.from(line).slice(0, -1).join('');
          term.write('\b \b');
        }
      } else if (c >= ' ' || c === '\t') {
        line += c;
        term.write(c);
      }
    }
  });

  return {
    term,
    // The next line typed, as bytes with its "\n".
    nextLine() {
      if (lines.length > 0) return Promise.resolve(lines.shift());
      return new Promise((resolve) => { waiting = resolve; });
    },
    write(bytes) { term.write(bytes); },
    // A fresh screen and no pending input, for a new run; or no input at all.
    reset() { term.reset(); line = ''; lines.length = 0; waiting = null; },
    accept(on) { accepting = on; if (on) term.focus(); },
  };
}
