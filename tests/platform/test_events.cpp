// The event ring and the readers over it.
#include <gtest/gtest.h>

#include "platform/platform_local.h"

namespace {

// Puts events with a code, a pressed state and a time in seconds and microseconds into a ring,
// then checks the order and the limits under which they come out. The ring tests use a zeroed ring
// on the stack and no window. The reader tests post through a window record instead, where events
// share that window's ring until they are read. The last test covers only the conversion of a
// 32-bit time stamp to the 64-bit clock.
struct Taken {
  int code, pressed;
  int64_t s;
  int32_t us;
};

// ASSERT macros need a void function, so an empty ring is only reported here by EXPECT and the
// caller carries on with the returned record.
Taken take(EventRing &r) {
  Taken t{-1, -1, -1, -1};
  EXPECT_EQ(wexo_event_ring_take(&r, &t.code, &t.pressed, &t.s, &t.us), 1);
  return t;
}

TEST(EventRing, FullRingDropsTheNewestAndKeepsOrder) {
  EventRing r{};
  // The ring holds 256 events, so the 257th, code 0x1100, is refused instead of overwriting the
  // oldest one.
  for (int i = 0; i < 257; i++) wexo_event_ring_insert(&r, 0x1000 + i, 1, 10, i);
  EXPECT_EQ(r.count, 256);
  for (int i = 0; i < 256; i++) {
    Taken t = take(r);
    ASSERT_EQ(t.code, 0x1000 + i);
    ASSERT_EQ(t.us, i);
  }
  EXPECT_EQ(wexo_event_ring_take(&r, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(EventRing, OrdersByTimeAndKeepsArrivalOrderForEqualTimes) {
  struct Case {
    const char *what;
    std::vector<Taken> posted;  // in posting order
    std::vector<int> expect;    // codes in reading order
  };
  const Case cases[] = {
      {"device event 10 ms earlier than the key before it comes first",
       {{0x101E, 1, 5, 20000}, {0x10005, 1, 5, 10000}},
       {0x10005, 0x101E}},
      {"equal stamps keep posting order", {{1, 1, 5, 0}, {2, 1, 5, 0}, {3, 1, 5, 0}}, {1, 2, 3}},
      {"an early one moves back over several later ones, not over earlier",
       {{1, 1, 1, 0}, {2, 1, 3, 0}, {3, 1, 4, 0}, {4, 1, 2, 999999}},
       {1, 4, 2, 3}},
      {"seconds outrank microseconds", {{1, 1, 2, 0}, {2, 1, 1, 999999}}, {2, 1}},
  };
  for (const Case &c : cases) {
    EventRing r{};
    for (const Taken &p : c.posted) wexo_event_ring_insert(&r, p.code, p.pressed, p.s, p.us);
    for (int code : c.expect) EXPECT_EQ(take(r).code, code) << c.what;
    EXPECT_EQ(r.count, 0) << c.what;
  }
}

TEST(EventRing, TakeBeforeLeavesLaterEventsAlone) {
  EventRing r{};
  wexo_event_ring_insert(&r, 0x1039, 1, 7, 500000);
  int code = 0, pressed = 0;
  EXPECT_EQ(wexo_event_ring_take_before(&r, &code, &pressed, 7, 499999), 0);
  // 6 s 999999 us is still too early for 7 s 500000 us although its microseconds are larger:
  // seconds decide first.
  EXPECT_EQ(wexo_event_ring_take_before(&r, &code, &pressed, 6, 999999), 0);
  EXPECT_EQ(r.count, 1);
  // The limit is inclusive, so an event stamped exactly at it is taken.
  EXPECT_EQ(wexo_event_ring_take_before(&r, &code, &pressed, 7, 500000), 1);
  EXPECT_EQ(code, 0x1039);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(wexo_event_ring_take_before(&r, &code, &pressed, 100, 0), 0);
}

TEST(EventRing, ReleaseComesBackWithoutItsFlag) {
  EventRing r{};
  wexo_event_ring_insert(&r, 0x11C8, 0, 1, 0);
  // A device id in the top bits must not be mistaken for the release flag.
  wexo_event_ring_insert(&r, 0x7FFF0003, 1, 1, 1);
  Taken t = take(r);
  EXPECT_EQ(t.code, 0x11C8);
  EXPECT_EQ(t.pressed, 0);
  t = take(r);
  EXPECT_EQ(t.code, 0x7FFF0003);
  EXPECT_EQ(t.pressed, 1);
}

TEST(EventRing, HeadWrapsAround) {
  EventRing r{};
  for (int i = 0; i < 300; i++) {
    wexo_event_ring_insert(&r, i, 1, i, 0);
    wexo_event_ring_insert(&r, i + 1000, 0, i, 1);
    ASSERT_EQ(take(r).code, i);
    Taken t = take(r);
    ASSERT_EQ(t.code, i + 1000);
    ASSERT_EQ(t.pressed, 0);
  }
  EXPECT_EQ(r.count, 0);
  // Two takes in each of 300 rounds move the head 600 places, which is two full turns and 88 more.
  EXPECT_EQ(r.head, 600 % 256);
}

TEST(EventReaders, PostAndReadOnAWindowRecord) {
  WexoWindow *w = wexo_window_alloc("test");
  ASSERT_NE(w, nullptr);
  int code = 0, pressed = 0;
  EXPECT_EQ(wexo_next_event(w, &code, &pressed), 0);
  wexo_post_event(w, 0x2000, 1, 3, 0);
  wexo_post_event(w, 0x2000, 0, 4, 0);
  EXPECT_EQ(wexo_next_event_before(w, &code, &pressed, 2, 0), 0);
  EXPECT_EQ(wexo_next_event_before(w, &code, &pressed, 3, 0), 1);
  EXPECT_EQ(code, 0x2000);
  EXPECT_EQ(pressed, 1);
  int64_t s = 0;
  int32_t us = -1;
  EXPECT_EQ(wexo_next_event_timed(w, &code, &pressed, &s, &us), 1);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(s, 4);
  EXPECT_EQ(us, 0);
  // Posted now: stamped with the clock, so it is before a time taken afterwards.
  wexo_post_event_now(w, 0xDEAD, 1);
  int64_t ns;
  int32_t nus;
  wexo_time(&ns, &nus);
  // The limit is inclusive, so this holds even when the post and wexo_time fall in the same
  // microsecond.
  EXPECT_EQ(wexo_next_event_before(w, &code, &pressed, ns, nus), 1);
  EXPECT_EQ(code, 0xDEAD);
  wexo_window_free(w);
}

// The result is a 64-bit time whose low 32 bits match the stamp, or the present time if the stamp
// is unusable. For x 0xFFFFFFF0 and now 0x100000005 the age is 0x15, or 21 ms, so the answer stays
// below the wrap. At now 0x200000005 the same stamp has to gain an upper half of 1.
TEST(EventReaders, XTimeIsUsedOnlyWhenItIsRecent) {
  struct Case {
    uint32_t x;
    int64_t now, expect;
  };
  const Case cases[] = {
      {5000, 5010, 5000},                     // 10 ms ago
      {5010, 5010, 5010},                     // now
      {5011, 5010, 5010},                     // in the future: now
      {3000, 5010, 5010},                     // 2 s old (another clock): now
      {0xFFFFFFF0u, 0x100000005LL, 0xFFFFFFF0LL},  // across the 32-bit wrap
      {0xFFFFFFF0u, 0x200000005LL, 0x1FFFFFFF0LL}, // second wrap, our clock 64-bit
  };
  for (const Case &c : cases) EXPECT_EQ(wexo_x_time_to_ms(c.x, c.now), c.expect) << c.x;
}

}  // namespace
