#pragma once

#include <cstddef>
#include <string_view>

#include "big_num.h"

// One value of the prime table, in a singly linked list in file order.
// Elements come from large blocks rather than one heap allocation each: a full
// table holds about two million of them, and the heap would add its own
// header and rounding to each 16-byte element and an allocator call to each
// value read. The blocks stay reachable until the program ends, or until
// release_list_elements gives them back.
struct list_el {
  big_num value;
  list_el* next = nullptr;

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
};

// Gives back every element and block of the pool, and leaves it as it was
// before the first element: for a program that runs its dialogue more than
// once in one process (the page), at the end of a run, when no element is in
// use any more. Every element handed out before is then gone, whether or not
// it was deleted.
void release_list_elements() noexcept;

// Result codes of load_primes.
inline constexpr int table_unreadable = -1;  // missing, or not readable as a file
inline constexpr int table_too_short = 0;    // ended before a value >= limit
inline constexpr int table_reaches = 1;      // the list reaches the limit

// Reads the prime table file_name into the list that starts at first (an
// element the caller made, value 0): the header line is dropped, then every
// tab-separated value in file order, up to and including the first value >=
// limit, whose next is left empty. Carriage returns are dropped, lines and
// fields may have any length, a character that is not a digit counts as the
// digit 0, and values saturate at big_num_max. Returns one of the codes above;
// after table_unreadable or table_too_short the list is not meaningful.
// When memory runs out, on the list or on opening the file, std::bad_alloc
// leaves it; the elements linked so far stay allocated.
int load_primes(const char* file_name, big_num limit, list_el* first);
// The same from the blocks of a table already opened. A read error anywhere
// before the list reaches the limit gives table_unreadable.
class table_blocks;
int load_primes(table_blocks& blocks, big_num limit, list_el* first);

// p = the value of field i (from 0) of a line of the table without its line
// end, fields separated by tabs; -1 when the line has no field i. An empty
// field is 0; a tab after the last field does not start another.
void read_field(std::string_view line, int i, big_num& p);
