// The game's MT19937 against the standard library's reference engine.
#include <gtest/gtest.h>

#include <random>

#include "core/util/digest.h"

TEST(Rng, MatchesStdMt19937) {
  for (uint32_t seed : {5489u, 0u, 1u, 0xdeadbeefu, 0xffffffffu}) {
    std::mt19937 ref(seed);
    rng_seed(seed);
    for (int i = 0; i < 10000; i++) {
      uint32_t want = ref();
      ASSERT_EQ(rng_next(), want) << "seed " << seed << " draw " << i;
    }
  }
}

TEST(Rng, ReseedRestartsSequence) {
  rng_seed(42);
  for (int i = 0; i < 1000; i++) rng_next();  // across the 624-word boundary
  rng_seed(42);
  std::mt19937 ref(42);
  for (int i = 0; i < 700; i++) ASSERT_EQ(rng_next(), ref());
}

TEST(Rng, ReferenceFirstOutputs) {
  // Published first outputs of MT19937 for the default seed.
  rng_seed(5489);
  EXPECT_EQ(rng_next(), 3499211612u);
  EXPECT_EQ(rng_next(), 581869302u);
  EXPECT_EQ(rng_next(), 3890346734u);
}
