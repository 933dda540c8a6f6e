#pragma once

#include <iostream>

// What the dialogue says, on a line of its own and before its closing request,
// when memory runs out: the factors written until then are true, but there
// may be more.
inline constexpr const char* out_of_memory_text =
    "Memoria insufficiente per completare il calcolo. ";

// The whole console dialogue of the program: asks for N on in, factors it with
// the table file, answers on out and waits for one more entry before it ends.
// out is flushed before every read. Returns the exit status, always 0, also
// when memory runs out.
int run_dialogue(std::istream& in, std::ostream& out,
                 const char* table_file = "numeriPrimi.txt");

// Gives back what run_dialogue keeps once it has returned: the prime list's
// elements and blocks, and the long division's spare digits. For a program
// that runs the dialogue again in the same process (the page, the fuzzer),
// after each run; the console program simply ends.
void release_dialogue_memory() noexcept;
