#include <gtest/gtest.h>
#include "platform/wexo.h"
#include "platform/wexo_test.h"

TEST(Options, Placeholder) { EXPECT_EQ(wexo_option_int("sound-rate", 22050), 22050); }
