#include "dialogue.h"

#include <new>

#include "big_num.h"
#include "factors.h"
#include "list_el.h"

namespace {

constexpr const char* closing_request =
    "Inserire un carattere e premere invio per terminare... ";
constexpr big_num largest_n{10000000, 0};  // 10^15

// Loads the table as far as n needs and writes the factors of n, or why they
// cannot be given.
void factor(const big_num& n, std::ostream& out, const char* table_file) {
  const big_num root = square_root(n);
  const big_num limit = root.to_int() + 1;
  auto* first = new list_el{};  // kept, with the whole list, to the end of the run
  switch (load_primes(table_file, limit, first)) {
    case table_too_short:
      out << "Nel file numeriPrimi.txt non ci sono abbastanza numeri primi per "
             "calcolare i fattori di "
          << n << ". \n Calcolare piu' numeri primi e poi ripetere l'operazione. \n "
          << closing_request;
      break;
    case table_unreadable:
      out << "\n Il file numeriPrimi.txt non e'  stato trovato. Creare prima il file "
             "numeriPrimi.txt. "
          << closing_request;
      break;
    default:
      out << "I fattori primi di " << n << " sono: ";
      print_factors(n, first, out);
      out << "\n\n" << closing_request;
      break;
  }
}

}  // namespace

int run_dialogue(std::istream& in, std::ostream& out, const char* table_file) {
  out << "Questo programma scompone un numero N nei suoi fattori primi. \n"
      << "\n"
      << "Inserisci il valore di N: ";
  big_num n = 0;
  out.flush();
  in >> n;

  if (n < 1 || n > largest_n) {
    // Nothing outside 1..10^15 is factored: 0 has no factorization, and the
    // root of a larger N would leave the range of big_num.
    out << "Il valore di N deve essere compreso tra 1 e 1000000000000000. \n "
        << closing_request;
  } else {
    try {
      factor(n, out, table_file);
    } catch (const std::bad_alloc&) {
      // What was written stays true. The message starts a line of its own, so
      // that a line of factors cut short is not taken for a complete one.
      out.clear();
      out << "\n " << out_of_memory_text << closing_request;
    }
  }

  out.flush();
  in >> n;  // the closing pause; the value is not used
  return 0;
}

void release_dialogue_memory() noexcept {
  release_list_elements();
  release_division_digits();
}
