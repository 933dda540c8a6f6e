#pragma once

// The program's own texts, as a test expects to read them on standard output,
// and a small table fixture: shared by the end-to-end suites.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace dialogue_texts {

inline const std::string intro =
    "Questo programma scompone un numero N nei suoi fattori primi. \n\n"
    "Inserisci il valore di N: ";
inline const std::string closing =
    "Inserire un carattere e premere invio per terminare... ";

// The whole output of a run that factors n.
inline std::string factors_text(const std::string& n, const std::string& factors) {
  return intro + "I fattori primi di " + n + " sono: " + factors + "\n\n" + closing;
}
// The whole output of a run whose table does not reach far enough for n.
inline std::string too_short_text(const std::string& n) {
  return intro +
         "Nel file numeriPrimi.txt non ci sono abbastanza numeri primi per calcolare i "
         "fattori di " +
         n + ". \n Calcolare piu' numeri primi e poi ripetere l'operazione. \n " +
         closing;
}
inline const std::string missing_text =
    intro +
    "\n Il file numeriPrimi.txt non e'  stato trovato. Creare prima il file "
    "numeriPrimi.txt. " +
    closing;
// What ends a run that ran out of memory, after whatever it wrote before.
inline const std::string out_of_memory_ending =
    "\n Memoria insufficiente per completare il calcolo. " + closing;
inline const std::string range_text =
    intro + "Il valore di N deve essere compreso tra 1 e 1000000000000000. \n " + closing;

// Primes up to 101: enough for every N below 101^2.
inline const std::string small_table =
    "Numeri primi\n"
    "2\t3\t5\t7\t11\t13\t17\t19\t23\t29\n"
    "31\t37\t41\t43\t47\t53\t59\t61\t67\t71\n"
    "73\t79\t83\t89\t97\t101\n";

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace dialogue_texts
