// The page's first script: checks that the browser has what the page cannot
// do without, and where it has not, says so in the status line, in Italian,
// with the versions that work, and sets window.primeFactorsUnsupported, so
// that the page's other scripts do nothing. Written in the JavaScript of
// 2009 (ES5), with nothing of the page's other scripts, so that any
// browser runs it. What it cannot ask (that the browser reads the page's
// other scripts, bundled as JavaScript of 2020) it learns after the fact:
// at the page's load event, a page whose scripts did not start gets the same
// kind of line. The versions are the oldest with every feature the page
// uses (docs/web.md, "Which browsers").
(function () {
  'use strict';
  var versions = 'Servono Chrome o Edge 84, Firefox 79, Safari 14.1 (iOS e iPadOS 14.5) o ' +
    'versioni successive.';
  var status = document.getElementById('status');

  function say(text) {
    window.primeFactorsUnsupported = true;
    document.body.setAttribute('data-state', 'unsupported');
    document.body.setAttribute('data-failure', 'browser');
    if (status) status.textContent = text;
  }

  // The smallest module, which every WebAssembly validates.
  var emptyModule = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]);
  function hasWebAssembly() {
    try {
      return typeof WebAssembly === 'object' && WebAssembly.validate(emptyModule);
    } catch (error) {
      return false;
    }
  }

  var missing = [];
  if (typeof Uint8Array === 'undefined' || !hasWebAssembly()) missing.push('WebAssembly');
  if (typeof Worker === 'undefined') missing.push('Web Worker');
  if (typeof Blob === 'undefined' || typeof URL === 'undefined' || !URL.createObjectURL) {
    missing.push('Blob');
  }
  if (typeof Promise === 'undefined') missing.push('Promise');
  if (typeof WeakRef === 'undefined') missing.push('WeakRef');
  if (missing.length > 0) {
    say('Questo browser non può eseguire la pagina: ' +
        (missing.length > 1 ? 'gli mancano ' : 'gli manca ') + missing.join(', ') + '. ' +
        versions);
    return;
  }
  window.addEventListener('load', function () {
    if (!window.primeFactorsPage) {
      say('Questo browser non è riuscito ad avviare la pagina: è forse troppo vecchio. ' +
          versions);
    }
  });
})();
