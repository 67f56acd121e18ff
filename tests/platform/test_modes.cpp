// The display-mode list and the best fit, over made-up enumerations.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform_local.h"

namespace {

std::vector<DisplayMode> build(const WexoModeInfo *desktop, std::vector<WexoModeInfo> modes) {
  std::vector<DisplayMode> out(modes.size() + 2, DisplayMode{-1, -1, -1});
  int n = wexo_modes_build(desktop, modes.data(), (int)modes.size(), out.data());
  EXPECT_EQ(out[n].width, 0);
  EXPECT_EQ(out[n].height, 0);
  EXPECT_EQ(out[n].bits, 0);
  out.resize(n);
  return out;
}

TEST(Modes, ListDropsOddDepthsAndRepeatedRefreshRates) {
  WexoModeInfo desk{1024, 768, 24, 60};
  auto list = build(&desk, {{1024, 768, 24, 60},
                            {800, 600, 24, 75},
                            {800, 600, 24, 60},
                            {640, 480, 4, 60},
                            {640, 480, 16, 60},
                            {640, 480, 24, 60}});
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].width, 1024);  // the desktop mode first, its twin not repeated
  EXPECT_EQ(list[1].width, 800);
  EXPECT_EQ(list[2].bits, 16);
  EXPECT_EQ(list[3].bits, 24);
}

TEST(Modes, DesktopModeOnlyWithAnOfferedDepth) {
  for (int bits : {8, 15, 16, 24, 32, 4, 12, 0}) {
    WexoModeInfo desk{1280, 1024, bits, 60};
    auto list = build(&desk, {{640, 480, 24, 60}});
    int offered = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
    ASSERT_EQ(list.size(), offered ? 2u : 1u) << bits;
    EXPECT_EQ(list[0].width, offered ? 1280 : 640) << bits;
  }
  EXPECT_EQ(build(nullptr, {}).size(), 0u);
}

TEST(Modes, BestFitTakesTheLeastExcess) {
  const DisplayMode list[] = {
      {640, 480, 24}, {800, 600, 24}, {700, 700, 24}, {1024, 768, 24}, {0, 0, 0}};
  struct Case {
    int w, h, expect_w, expect_h, desktop;
  };
  const Case cases[] = {
      {700, 500, 800, 600, 0},    // 700x700 has excess 200, 800x600 only 200 too: earlier wins
      {600, 500, 800, 600, 0},    // equal excess 300: the earlier listed
      {640, 480, 640, 480, 0},    // exact
      {650, 650, 700, 700, 0},
      {2000, 2000, 1280, 1024, 1},  // nothing big enough: the desktop size
      {0, 0, 1280, 1024, 1},        // 0 by 0: the desktop mode
      {800, 0, 1280, 1024, 1},
      {-5, 480, 1280, 1024, 1},
  };
  for (const Case &c : cases) {
    int w = 0, h = 0;
    int desktop = wexo_mode_select(list, 1280, 1024, c.w, c.h, &w, &h);
    EXPECT_EQ(w, c.expect_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.expect_h) << c.w << "x" << c.h;
    EXPECT_EQ(desktop, c.desktop) << c.w << "x" << c.h;
  }
  // A best fit that is the desktop size counts as the desktop mode.
  int w = 0, h = 0;
  EXPECT_EQ(wexo_mode_select(list, 1024, 768, 1000, 700, &w, &h), 1);
  EXPECT_EQ(w, 1024);
}

TEST(Modes, RequestSizesAreClampedBeforePacking) {
  struct Case {
    int w, h;
    uint32_t packed;
  };
  const Case cases[] = {
      {800, 600, (800u << 16) | 600u},
      {800, -1, 800u << 16},           // must not spread over the width
      {-800, 600, 600u},
      {70000, 600, (65535u << 16) | 600u},
      {800, 70000, (800u << 16) | 65535u},
      {0, 0, 0u},
  };
  for (const Case &c : cases) EXPECT_EQ(wexo_mode_pack(c.w, c.h), c.packed) << c.w << "x" << c.h;
}

}  // namespace
