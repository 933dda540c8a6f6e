// The element pool behind list_el's operator new and delete: elements come
// out of large blocks, whose pages are put in place a step at a time on some
// systems, and freed elements are handed out again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "list_el.h"

namespace {

// More elements than two blocks hold, so that the run crosses block
// boundaries and, where the pages come in steps, many steps.
constexpr std::int32_t many = 300'000;

TEST(list_el_pool, elements_across_blocks_are_aligned_and_never_overlap) {
  std::vector<list_el*> elements;
  elements.reserve(many);
  for (std::int32_t i = 0; i < many; ++i) {
    auto* e = new list_el{};
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(e) % alignof(list_el), 0U) << i;
    e->value = i;
    if (!elements.empty()) elements.back()->next = e;
    elements.push_back(e);
  }
  // Each element still holds what was written into it: none shares memory
  // with another.
  std::int32_t i = 0;
  for (const list_el* e = elements.front(); e != nullptr; e = e->next, ++i) {
    ASSERT_EQ(e->value, big_num(i)) << i;
  }
  EXPECT_EQ(i, many);
  for (list_el* e : elements) delete e;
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
