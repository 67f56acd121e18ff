/*
 * Checks the sorting, string interning, growable array and console helpers through their public
 * calls and visible fields. The console ring, game_clock and the array's realloc hook are globals
 * that outlive a test, so the console tests clear the ring and set the clock first, and the
 * failing hook is taken out again before later tests grow an array.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/util/console.h"
#include "core/util/util.h"
#include "shell/shell.h"

namespace {

// The subtraction cannot overflow here, because the values compared lie between 0 and 49.
int cmp_int(const void *a, const void *b) { return *(const int *)a - *(const int *)b; }

TEST(HeapSort, SortsLikeTheStandardLibrary) {
  std::mt19937 g(5);
  for (int n : {0, 1, 2, 3, 17, 100, 1000}) {
    std::vector<int> v(n);
    // Just 50 distinct values, so the longer arrays are full of duplicates.
    for (auto &x : v) x = (int)(g() % 50);
    std::vector<int> want = v;
    std::sort(want.begin(), want.end());
    heap_sort(v.data(), n, (int)sizeof(int), cmp_int);
    EXPECT_EQ(v, want) << n;
  }
}

// Rec holds only chars and is 7 bytes long, so elements must be moved by their exact byte size,
// not in whole words.
TEST(HeapSort, OddElementSizes) {
  struct Rec {
    char key;
    char pad[6];
  } recs[5] = {{'d', {}}, {'a', {}}, {'e', {}}, {'b', {}}, {'c', {}}};
  heap_sort(recs, 5, (int)sizeof(Rec), [](const void *a, const void *b) {
    return ((const Rec *)a)->key - ((const Rec *)b)->key;
  });
  for (int i = 0; i < 5; i++) EXPECT_EQ(recs[i].key, 'a' + i);
}

TEST(StringIntern, SameTextSamePointer) {
  // Separate string objects, so equal pointers can only come from comparing the text.
  std::string a = "kx250f", b = "kx250f", c = "KX250F";
  const char *pa = string_intern(a.c_str());
  EXPECT_EQ(pa, string_intern(b.c_str()));
  EXPECT_NE(pa, string_intern(c.c_str()));
  EXPECT_STREQ(pa, "kx250f");
  // The interned text is a copy and does not depend on the caller's buffer.
  EXPECT_NE((const void *)pa, (const void *)a.c_str());
}

int fail_realloc_calls;
// Like a real realloc that fails, it returns null and leaves the old block untouched.
void *failing_realloc(void *, size_t) {
  fail_realloc_calls++;
  return nullptr;
}

TEST(GrowVec, DoublesAndKeepsItsElementsWhenGrowthFails) {
  GrowVec v;
  growvec_init(&v, (int32_t)sizeof(int64_t));
  EXPECT_EQ(v.capacity, 16);
  for (int64_t i = 0; i < 40; i++) EXPECT_TRUE(growvec_append(&v, &i));
  EXPECT_EQ(v.count, 40);
  // Forty elements take the capacity from 16 to 32 to 64.
  EXPECT_EQ(v.capacity, 64);
  EXPECT_EQ(((int64_t *)v.data)[39], 39);
  growvec_free(&v);

  growvec_init(&v, (int32_t)sizeof(int));
  // Fills the array to exactly its capacity, so the next append has to grow it.
  for (int i = 0; i < 16; i++) growvec_append(&v, &i);
  growvec_set_realloc(failing_realloc);
  int x = 99;
  EXPECT_FALSE(growvec_append(&v, &x));
  // Null brings back normal allocation; with the failing hook left in, the next test could not
  // append.
  growvec_set_realloc(nullptr);
  EXPECT_EQ(fail_realloc_calls, 1);
  EXPECT_EQ(v.count, 16);
  EXPECT_EQ(v.capacity, 16);
  EXPECT_EQ(((int *)v.data)[15], 15);
  growvec_free(&v);
}

// A freed array has no storage; appending to it again must not write into a
// zero-sized block.
TEST(GrowVec, AppendAfterFreeStartsAgain) {
  GrowVec v;
  growvec_init(&v, (int32_t)sizeof(int64_t));
  growvec_free(&v);
  for (int64_t i = 0; i < 20; i++) ASSERT_TRUE(growvec_append(&v, &i));
  EXPECT_EQ(v.count, 20);
  EXPECT_EQ(v.capacity, 32);
  EXPECT_EQ(((int64_t *)v.data)[19], 19);
  growvec_free(&v);
}

TEST(Console, RingWrapsAndCutsLongLines) {
  con_clear();
  game_clock = 0;
  for (int i = 0; i < 1001; i++) {
    char m[32];
    snprintf(m, sizeof m, "message %d", i);
    con_print(m);
  }
  // The ring has 1000 slots: messages 0 to 999 fill it, and message 1000 overwrites slot 0,
  // leaving the head at 1.
  EXPECT_STREQ(con_ring[0], "message 1000");
  EXPECT_STREQ(con_ring[1], "message 1");
  EXPECT_EQ(con_head, 1);
  EXPECT_EQ(con_shown, 5);
  EXPECT_STREQ(con_line_back(1), "message 1000");

  std::string exact(127, 'x');
  con_print((exact + "\n").c_str());
  // The newline is not stored, so 127 characters survive whole.
  EXPECT_EQ(strlen(con_line_back(1)), 127u);
  EXPECT_EQ(std::string(con_line_back(1)), exact);
  con_print("");
  // An empty message still takes a line of its own.
  EXPECT_STREQ(con_line_back(1), "");
}

TEST(Console, ShownLinesExpireOnTime) {
  con_clear();
  game_clock = 100.0;
  con_print("a");
  con_print("b");
  EXPECT_EQ(con_shown, 2);
  con_expire(101.9);  // still within 2 s of the last message
  EXPECT_EQ(con_shown, 2);
  con_expire(102.01);
  EXPECT_EQ(con_shown, 1);
  con_expire(106.0);  // the next goes 5 s later
  // The second wait does not run from the print time: 100 + 5 = 105 has already passed, yet the
  // line still shows.
  EXPECT_EQ(con_shown, 1);
  con_expire(107.02);
  EXPECT_EQ(con_shown, 0);
}

}  // namespace
