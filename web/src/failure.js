// Why the page failed, and what its status line then says, in Italian: each
// way of failing has a line of its own that says what to do. A failure is
// blamed on memory only when the browser refused memory.

// The smallest module: compiling it fails only where compiling is refused.
const emptyModule = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]);

// The kind of failure behind error (an exception, a worker's message or
// error text): 'feature' (no WebAssembly), 'compile' (the page
// may not compile WebAssembly: its Content-Security-Policy), 'blocked' (a
// worker refused by it), 'memory' (memory refused) or 'error' (anything
// else). The browser itself is asked first; the error's words only then.
export function diagnose(error) {
  if (typeof WebAssembly !== 'object') return 'feature';
  try {
    new WebAssembly.Module(emptyModule);
  } catch (refused) {
    return 'compile';
  }
  const name = error && error.name ? error.name : '';
  const text = String(error && error.message !== undefined ? error.message : error);
  if (name === 'SecurityError') return 'blocked';
  if (name === 'RangeError' || /out of memory|allocate|memory/i.test(text)) return 'memory';
  return 'error';
}

// What the status line says when the table could not be made, by kind; the
// program then runs without it, and says so itself once it needs it.
const withoutTable = ' Il programma parte comunque, senza tabella: non potrà scomporre i numeri.';
export const tableFailureText = {
  blocked: 'Il browser non permette a questa pagina di avviare il worker che prepara la ' +
    'tabella dei numeri primi (criteri di sicurezza, Content-Security-Policy). Apri la pagina ' +
    'dal file index.html dello .zip o da un sito che consenta i worker.' + withoutTable,
  compile: 'Il browser non permette a questa pagina di eseguire WebAssembly (criteri di ' +
    'sicurezza, Content-Security-Policy): la tabella dei numeri primi non si può preparare. ' +
    'Apri la pagina dal file index.html dello .zip o da un sito che lo consenta.' + withoutTable,
  feature: 'Questo browser non supporta WebAssembly, che serve alla tabella dei numeri ' +
    'primi. Aggiorna il browser o usane uno recente.' + withoutTable,
  memory: 'Il browser non ha concesso la memoria per preparare la tabella dei numeri primi ' +
    '(memoria insufficiente). Chiudi altre schede e ricarica la pagina.' + withoutTable,
  timeout: 'La tabella dei numeri primi non è pronta dopo molto tempo: il browser è ' +
    'sovraccarico o bloccato. Ricarica la pagina per riprovare.' + withoutTable,
  error: 'La preparazione della tabella dei numeri primi si è interrotta per un errore ' +
    'inatteso (i dettagli sono nella console del browser). Ricarica la pagina per riprovare.' +
    withoutTable,
};

// What the status line says when the program could not start, by kind, or
// failed once running ('fault').
export const programFailureText = {
  blocked: 'Il browser non ha permesso di avviare il programma (criteri di sicurezza della ' +
    'pagina). Apri la pagina dal file index.html dello .zip.',
  compile: 'Il browser non permette a questa pagina di eseguire WebAssembly (criteri di ' +
    'sicurezza, Content-Security-Policy), quindi il programma non può partire. Apri la pagina ' +
    'dal file index.html dello .zip o da un sito che lo consenta.',
  feature: 'Questo browser non supporta WebAssembly, che serve al programma. Aggiorna il ' +
    'browser o usane uno recente.',
  memory: 'Il browser non ha concesso la memoria per avviare il programma (memoria ' +
    'insufficiente). Chiudi altre schede e premi «Esegui di nuovo».',
  error: 'Il browser non è riuscito ad avviare il programma per un errore inatteso (i ' +
    'dettagli sono nella console del browser). Ricarica la pagina per riprovare.',
  fault: 'Il programma si è interrotto per un errore inatteso (i dettagli sono nella console ' +
    'del browser). Premi «Esegui di nuovo» per ripartire.',
};
