// The program's answers, as a school notebook writes them: read from the
// program's standard output alone (the same bytes the terminal and the log
// get), checked with exact integers, and laid out "in riga" (the product of
// powers) and "in colonna" (the successive divisions). Nothing here factors
// a number: every factor is the program's, and an answer that does not
// check is dropped. No DOM: results_panel.js shows what this module makes.
//
// The program answers a factorization with
//   "I fattori primi di " N " sono: " factors "\n\n"
// where each factor it found in the table is followed by two spaces and a
// last factor beyond the table is written bare; N = 1 has no factor. Every
// other answer (N out of range, the table missing or too short, memory
// refused, which starts a line of its own after a list cut short) has none
// of that shape, and yields nothing.

const head = 'I fattori primi di ';
const sono = ' sono: ';
const times = ' · ';  // the one multiplication sign, in the page and in the copied text

// Reads the answers out of standard output as it comes, in chunks of any
// size, across runs: onAnswer(describe(n, factors)) for each complete answer
// that checks (mismatch), N and the factors the decimal strings the program
// wrote; a warning in the console for one that does not. Text that cannot be
// the rest of an answer is dropped at once, so what is held stays short
// (at most one answer: 16 digits and 49 factors).
export function createAnswerReader(onAnswer) {
  const decoder = new TextDecoder();
  let pending = '';

  // Whether text, which starts with head, may still grow into an answer.
  const alive = (text) => {
    const [, digits, rest] = /^I fattori primi di (\d{0,16})([^]*)$/.exec(text);
    if (rest === '') return true;
    if (digits === '' || rest.length > 1000) return false;
    if (rest.length <= sono.length) return sono.startsWith(rest);
    return rest.startsWith(sono) && /^[0-9 ]*\n?$/.test(rest.slice(sono.length));
  };

  function scan() {
    for (;;) {
      const at = pending.indexOf(head);
      if (at < 0) {
        // Keep what may be the start of head.
        let keep = Math.min(pending.length, head.length - 1);
        while (keep > 0 && !head.startsWith(pending.slice(pending.length - keep))) keep--;
        pending = pending.slice(pending.length - keep);
        return;
      }
      pending = pending.slice(at);
      const answer = /^I fattori primi di (\d{1,16}) sono: ([0-9 ]*)\n\n/.exec(pending);
      if (answer) {
        pending = pending.slice(answer[0].length);
        const factors = parseFactors(answer[2]);
        const problem = factors ? mismatch(answer[1], factors)
          : `the factors are not written as the program writes them: "${answer[2]}"`;
        if (problem) console.warn(`results: nothing shown for N = ${answer[1]}: ${problem}`);
        else onAnswer(describe(answer[1], factors));
        continue;
      }
      if (alive(pending)) return;
      pending = pending.slice(1);
    }
  }

  return {
    write(bytes) {
      pending += decoder.decode(bytes, {stream: true});
      scan();
    },
  };
}

// The factors as the program writes them ("2  2  3", "2  5  ", "97"), or
// null when the spacing is not the program's.
export function parseFactors(text) {
  if (text === '') return [];
  const match = /^((?:\d{1,16}  )*)(\d{1,16})?$/.exec(text);
  if (!match) return null;
  const factors = match[1].split('  ').filter((f) => f !== '');
  if (match[2] !== undefined) factors.push(match[2]);
  return factors;
}

// Why n and factors are not a factorization into primes as the program
// gives one, or '' when they are: each factor above 1, none below the one
// before, the product n. The primality of each factor is the program's
// (its table); these checks catch any answer misread or cut short.
export function mismatch(n, factors) {
  if (!/^[1-9]\d*$/.test(n)) return `N is not a positive whole number: ${n}`;
  let product = 1n;
  let last = 2n;
  for (const factor of factors) {
    if (!/^[1-9]\d*$/.test(factor)) return `a factor is not a whole number: ${factor}`;
    const value = BigInt(factor);
    if (value < last) return value < 2n ? `a factor is not above 1: ${factor}` : `the factors decrease at ${factor}`;
    last = value;
    product *= value;
  }
  if (product !== BigInt(n)) return `the product of the factors is ${product}, not ${n}`;
  return '';
}

// Exponents of the power form, in words, as "2 alla terza" is read aloud.
const ordinals = ['', '', 'seconda', 'terza', 'quarta', 'quinta', 'sesta', 'settima', 'ottava',
                  'nona', 'decima'];
const units = ['', 'uno', 'due', 'tre', 'quattro', 'cinque', 'sei', 'sette', 'otto', 'nove'];
const teens = ['dieci', 'undici', 'dodici', 'tredici', 'quattordici', 'quindici', 'sedici',
               'diciassette', 'diciotto', 'diciannove'];
const tens = ['', '', 'venti', 'trenta', 'quaranta', 'cinquanta'];
// The cardinal of 11 to 59, as a word.
function cardinal(k) {
  if (k < 20) return teens[k - 10];
  const ten = tens[Math.floor(k / 10)];
  const unit = units[k % 10];
  // venti + uno = ventuno, trenta + otto = trentotto; tre takes its accent.
  if (unit === '') return ten;
  if (unit === 'uno' || unit === 'otto') return ten.slice(0, -1) + unit;
  return ten + (unit === 'tre' ? 'tré' : unit);
}
// "alla terza", "all'ottava", "all'undicesima", "alla ventitreesima".
export function spokenExponent(k) {
  let word;
  if (k <= 10) {
    word = ordinals[k];
  } else {
    const c = cardinal(k);
    // The ordinal drops the cardinal's last vowel, but for ...tré and ...sei.
    word = c.endsWith('tré') ? c.slice(0, -1) + 'eesima'
      : c.endsWith('sei') ? c + 'esima' : c.slice(0, -1) + 'esima';
  }
  return /^[aeiou]/.test(word) ? `all'${word}` : `alla ${word}`;
}

// Everything the panel shows of one answer, from n and its factors (checked
// with mismatch first):
//   n, kind: 'one' (no prime factor), 'prime' or 'composite';
//   powers: [{prime, exponent}], the primes ascending;
//   column: [{quotient, prime}], from n down to 1, the prime empty on the
//           last row;
//   sentence: the answer in words for 1 and a prime, '' otherwise;
//   line: the power form written with ^ ("360 = 2^3 · 3^2 · 5");
//   spoken: the power form read aloud ("360 uguale 2 alla terza per ...");
//   text: the whole of it as plain text, to copy.
export function describe(n, factors) {
  const powers = [];
  for (const prime of factors) {
    const last = powers[powers.length - 1];
    if (last && last.prime === prime) last.exponent++;
    else powers.push({prime, exponent: 1});
  }
  const column = [];
  let quotient = BigInt(n);
  for (const prime of factors) {
    column.push({quotient: String(quotient), prime});
    quotient /= BigInt(prime);  // exact: the product of the factors is n
  }
  column.push({quotient: '1', prime: ''});

  const kind = factors.length === 0 ? 'one' : factors.length === 1 ? 'prime' : 'composite';
  const sentence = kind === 'one' ? '1 non ha fattori primi.'
    : kind === 'prime' ? `${n} è un numero primo.` : '';
  const line = `${n} = ` + powers.map(({prime, exponent}) =>
    exponent > 1 ? `${prime}^${exponent}` : prime).join(times);
  const spoken = kind === 'composite' ? `${n} uguale ` + powers.map(({prime, exponent}) =>
    exponent > 1 ? `${prime} ${spokenExponent(exponent)}` : prime).join(' per ') : sentence;
  const width = n.length;
  const rows = kind === 'one' ? []
    : column.map(({quotient: q, prime}) => `${q.padStart(width)} |${prime ? ' ' + prime : ''}`);
  const text = [kind === 'composite' ? line : sentence, ...(rows.length ? ['', ...rows] : [])]
    .join('\n');
  return {n, kind, powers, column, sentence, line, spoken, text};
}
