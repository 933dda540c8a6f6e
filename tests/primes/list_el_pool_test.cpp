// The element pool behind list_el's operator new and delete: elements come
// out of large blocks, whose pages are put in place a step at a time on some
// systems, freed elements are handed out again, and the whole pool is given
// back and starts again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "list_el.h"

namespace {

// More elements than two blocks hold, so that the run crosses block
// boundaries and, where the pages come in steps, many steps.
constexpr std::int32_t many = 300'000;

// Makes a list of count elements holding 0, 1, ..., and checks that each
// is aligned and still holds its value once all are made: none shares memory
// with another.
std::vector<list_el*> checked_list(std::int32_t count) {
  std::vector<list_el*> elements;
  elements.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    auto* e = new list_el{};
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e) % alignof(list_el), 0U) << i;
    e->value = i;
    if (!elements.empty()) elements.back()->next = e;
    elements.push_back(e);
  }
  std::int32_t i = 0;
  for (const list_el* e = elements.front(); e != nullptr; e = e->next, ++i) {
    EXPECT_EQ(e->value, big_num(i)) << i;
  }
  EXPECT_EQ(i, count);
  return elements;
}

TEST(list_el_pool, elements_across_blocks_are_aligned_and_never_overlap) {
  for (list_el* e : checked_list(many)) delete e;
}

// Released with elements still in use and others freed, as a run's end
// finds it: the pool starts again from nothing, its blocks in groups from
// the smallest (under the sanitizers, every block is given back: none
// leaks, none is freed twice).
TEST(list_el_pool, released_pool_starts_again) {
  for (int round = 0; round < 3; ++round) {
    std::vector<list_el*> elements = checked_list(4 * many);
    for (std::size_t i = 0; i < elements.size(); i += 2) delete elements[i];
    release_list_elements();
  }
  for (list_el* e : checked_list(many)) delete e;
  release_list_elements();
}

TEST(list_el_pool, freed_elements_are_handed_out_again) {
  auto* a = new list_el{};
  auto* b = new list_el{};
  delete a;
  delete b;
  // The latest freed comes back first, and a reused element is zeroed like a
  // fresh one.
  auto* c = new list_el{};
  auto* d = new list_el{};
  EXPECT_EQ(c, b);
  EXPECT_EQ(d, a);
  EXPECT_EQ(c->value, big_num{});
  EXPECT_EQ(c->next, nullptr);
  delete c;
  delete d;
}

}  // namespace
