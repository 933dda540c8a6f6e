// What a screen reader reads of the program: a visually hidden log
// (role="log", polite) that gets the program's output as it is written,
// a line to an entry, and the line being written (a prompt) as soon as the
// program waits for input or ends. The terminal's own accessibility tree is off
// (terminal.js): it follows the screen only at its next repaint, and a
// second copy of the same text would be read twice. The lines typed are not
// in the log: the screen reader echoes the keys as they are typed.
//
// It holds at most maxEntries entries; the oldest go first.
const maxEntries = 200;

export function createOutputLog(element) {
  let decoder = new TextDecoder();
  let partial = '';  // the line being written, not yet in the log

  function add(text) {
    if (!element) return;
    const entry = document.createElement('p');
    entry.textContent = text;
    element.append(entry);
    while (element.childElementCount > maxEntries) element.firstElementChild.remove();
  }

  return {
    // Output bytes, as the program writes them.
    write(bytes) {
      const lines = (partial + decoder.decode(bytes, {stream: true})).split('\n');
      partial = lines.pop();
      for (const line of lines) if (line.trim() !== '') add(line);
    },
    // The program waits or has ended: the line it has begun is read now.
    flush() {
      if (partial.trim() !== '') add(partial);
      partial = '';
    },
    // A new run: nothing of the last one is kept.
    clear() {
      decoder = new TextDecoder();
      partial = '';
      if (element) element.replaceChildren();
    },
  };
}
