// The results panel (#results): each factorization the program answers,
// newest first, in riga (the powers, exponents raised) and in colonna (the
// successive divisions, a table), with a button that copies it as plain
// text; earlier ones of the visit below, their columns folded; a button
// clears them. Nothing is stored. What it shows comes from results.js,
// which reads it from the program's standard output and checks it.
//
// A screen reader hears each answer once, in the panel's own status line:
// the power form read aloud (the log, output_log.js, already reads the
// program's line of factors). The power line's visible form is hidden from
// it, its spoken form given beside it, hidden from the eye.
import {createAnswerReader} from './results.js';

// An element with its class, its text or children.
function make(tag, className = '', ...children) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  element.append(...children);
  return element;
}

// "360 = 2<sup>3</sup> · 3<sup>2</sup> · 5", or the sentence for 1 and a prime.
function lineOf(result) {
  if (result.kind !== 'composite') return [result.sentence];
  const parts = [`${result.n} = `];
  result.powers.forEach(({prime, exponent}, i) => {
    if (i > 0) parts.push(' · ');
    parts.push(prime);
    if (exponent > 1) parts.push(make('sup', '', String(exponent)));
  });
  const shown = make('span', '', ...parts);
  shown.setAttribute('aria-hidden', 'true');
  return [make('span', 'visually-hidden', result.spoken), shown];
}

function columnOf(result) {
  const head = make('thead', '', make('tr', '', make('th', '', 'Numero'), make('th', '', 'Fattore')));
  for (const th of head.querySelectorAll('th')) th.scope = 'col';
  const body = make('tbody', '', ...result.column.map(({quotient, prime}) =>
    make('tr', '', make('td', '', quotient), make('td', '', prime))));
  const table = make('table', '', make('caption', 'visually-hidden', `${result.n} in colonna`), head, body);
  return make('div', 'result-column', table);
}

export function createResultsPanel(panel) {
  const list = panel.querySelector('#results-list');
  const empty = panel.querySelector('#results-empty');
  const said = panel.querySelector('#results-said');
  const clear = panel.querySelector('#results-clear');
  const title = panel.querySelector('#results-title');
  let newest = null;  // the newest result's <details>, open

  const say = (text) => said.replaceChildren(make('span', '', text));

  async function copy(result, box) {
    let copied = false;
    try {
      await navigator.clipboard.writeText(result.text);
      copied = true;
    } catch (error) {
      // Refused (no clipboard here, or no permission): the text is shown,
      // selected, for the user to copy.
    }
    if (copied) {
      box.hidden = true;
      say(`Risultato di ${result.n} copiato.`);
      return;
    }
    box.hidden = false;
    box.focus();
    box.select();
    box.scrollTop = 0;  // selecting scrolls to the end; the power line is first
    say('Il testo del risultato è selezionato: copialo con Ctrl+C o con il menu.');
  }

  function show(result) {
    if (newest) newest.open = false;
    const heading = make('h3', 'result-line', ...lineOf(result));
    const article = make('article', 'result', heading);
    if (result.kind !== 'one') {
      const details = make('details', '', make('summary', '', 'In colonna'), columnOf(result));
      details.open = true;
      article.append(details);
      newest = details;
    } else {
      newest = null;
    }
    const button = make('button', 'result-copy', 'Copia');
    button.type = 'button';
    button.setAttribute('aria-label', `Copia il risultato di ${result.n}`);
    const box = make('textarea', 'result-text');
    box.readOnly = true;
    box.hidden = true;
    box.value = result.text;
    box.rows = Math.min(result.text.split('\n').length, 12);
    box.setAttribute('aria-label', `Testo del risultato di ${result.n}`);
    button.addEventListener('click', () => copy(result, box));
    article.append(button, box);
    list.prepend(article);
    empty.hidden = true;
    clear.hidden = false;
    say(result.spoken);
  }

  clear.addEventListener('click', () => {
    list.replaceChildren();
    newest = null;
    empty.hidden = false;
    clear.hidden = true;
    title.focus();
    say('Risultati cancellati.');
  });

  // Printed, every column shows, folded or not.
  let folded = [];
  addEventListener('beforeprint', () => {
    folded = Array.from(list.querySelectorAll('details:not([open])'));
    for (const details of folded) details.open = true;
  });
  addEventListener('afterprint', () => {
    for (const details of folded) details.open = false;
    folded = [];
  });

  const reader = createAnswerReader(show);
  return {
    // The program's standard output, as it writes it.
    write: (bytes) => reader.write(bytes),
  };
}
