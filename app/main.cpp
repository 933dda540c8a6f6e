/*
 * Runs the dialogue on the standard streams, with numeriPrimi.txt as default table.
 */
#include "dialogue.h"

int main() {
  return run_dialogue(std::cin, std::cout);
}
