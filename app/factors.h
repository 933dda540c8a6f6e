#pragma once

#include <iostream>

#include "batch_division.h"
#include "big_num.h"
#include "list_el.h"

// Writes the prime factors of n by trial division with the list from first:
// the first list value that divides n is written followed by two spaces, then
// the quotient is factored again from the head of the list. What no list value
// divides is the last factor, written bare, unless it is 1. List values below
// 2 are never tried; n == 0 writes nothing.
void print_factors(big_num n, const list_el* first, std::ostream& out = std::cout);
// The same with a given kernel for the batched divisions; the one above takes
// the widest this processor runs.
void print_factors(big_num n, const list_el* first, std::ostream& out,
                   const batch_kernel& kernel);
