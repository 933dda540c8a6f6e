// The table worker's own script, after make_prime_table's module in the same
// Blob: runs the tool once with --output numeriPrimi.txt into the module's
// in-memory files and posts the bytes back, the buffer transferred. It starts
// as soon as the worker has read its script, without waiting for a message:
// a message from the page reaches a worker that is still starting only when
// the page's thread is free again, and that thread is busy loading the rest
// of the page.
// The file is written into one buffer sized for the whole table up front, as
// the in-memory files would otherwise copy it into a larger one again and
// again while it grows; progress is the share of that size written so far.
'use strict';

// Sized for every prime through the root of 10^15: about x / (ln x - 1.1)
// of them below x, each at most eight digits and a separator. A larger table
// still fits: the file then grows as usual.
const root = 31622777;
const capacity = Math.ceil((root / (Math.log(root) - 1.1)) * 9 * 1.05);
const tablePath = '/numeriPrimi.txt';

(() => {
  const started = performance.now();
  const messages = [];
  make_prime_table_program({
    print: (text) => messages.push(text),
    printErr: (text) => messages.push(text),
  }).then((tool) => {
    writeIntoOneBuffer(tool.FS);
    const ready = performance.now();
    let status;
    try {
      status = tool.callMain(['--output', tablePath]);
    } catch (error) {
      // The module itself failed: its memory refused, say.
      self.postMessage({failure: 'error', details: String(error)});
      return;
    }
    if (status !== 0) {
      self.postMessage({failure: 'status ' + status, details: messages.join('\n')});
      return;
    }
    const node = tool.FS.lookupPath(tablePath).node;
    const bytes = node.contents;
    // How long the module took to start, and the tool to run.
    const steps = {moduleMs: ready - started, toolMs: performance.now() - ready};
    self.postMessage({table: bytes.buffer, length: node.usedBytes, steps}, [bytes.buffer]);
  }, (error) => {
    self.postMessage({failure: 'error', details: String(error)});
  });
})();

// Every in-memory file shares one set of file operations: writes into the
// table's temporary file go straight into its buffer while they fit.
function writeIntoOneBuffer(FS) {
  FS.writeFile('/probe', '');
  const ops = FS.lookupPath('/probe').node.stream_ops;
  FS.unlink('/probe');
  const write = ops.write;
  let reported = 0;
  ops.write = function (stream, buffer, offset, length, position, canOwn) {
    const node = stream.node;
    if (!node.name.startsWith('numeriPrimi.txt')) {
      return write.call(this, stream, buffer, offset, length, position, canOwn);
    }
    if (node.usedBytes === 0 && position === 0 && !(node.contents && node.contents.length >= capacity)) {
      node.contents = new Uint8Array(capacity);
    }
    const end = position + length;
    if (end > node.contents.length) {
      return write.call(this, stream, buffer, offset, length, position, canOwn);
    }
    node.contents.set(buffer.subarray(offset, end - position + offset), position);
    node.usedBytes = Math.max(node.usedBytes, end);
    node.timestamp = Date.now();
    const progress = Math.min(end / capacity, 1);
    if (progress - reported >= 0.01) {
      reported = progress;
      self.postMessage({progress});
    }
    return length;
  };
}
