// SDL events into the game's events: keys, characters, buttons, close, focus, signals.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <vector>

#include "platform_test_util.h"

namespace {

// Builds SDL events by hand, feeds them to the translator and compares the codes that land in the
// window's ring. Small helpers make one event each, run() translates a list on a window of its
// own, and drain() empties the ring into a comparable list. Most tests call the translator
// directly and so need no display. The signal test goes through the pump, and the final one pushes
// into SDL's queue and reads through the public reader, so it is skipped without SDL video.
struct Ev {
  int code, pressed;
  bool operator==(const Ev &o) const { return code == o.code && pressed == o.pressed; }
};
// gtest picks this operator up when a comparison fails and prints {0x101e,1} instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Ev &e) {
  return os << "{0x" << std::hex << e.code << std::dec << "," << e.pressed << "}";
}

// Takes straight from the ring without pumping, so nothing waiting in SDL's queue gets mixed in.
// Stamps are joined into one count of microseconds: 3 s 20 us becomes 3000020.
std::vector<Ev> drain(WexoWindow *w, std::vector<int64_t> *stamps = nullptr) {
  std::vector<Ev> out;
  Ev e;
  int64_t s;
  int32_t us;
  while (wexo_event_ring_take(&w->ring, &e.code, &e.pressed, &s, &us)) {
    out.push_back(e);
    if (stamps) stamps->push_back(s * 1000000 + us);
  }
  return out;
}

// The modifiers travel in the event itself, so a test can have Alt or Ctrl down without a press of
// that key before it.
SDL_Event key(int type, SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0, int repeat = 0) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = (uint32_t)type;
  e.key.type = (uint32_t)type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = (uint8_t)repeat;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text(const char *t) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  // Longer text is cut to fit SDL's fixed field, possibly in the middle of a UTF-8 character, so
  // test strings must stay short.
  snprintf(e.text.text, sizeof e.text.text, "%s", t);
  return e;
}

SDL_Event button(int type, int b) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = (uint32_t)type;
  e.button.type = (uint32_t)type;
  e.button.button = (uint8_t)b;
  return e;
}

SDL_Event window_event(int what) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_WINDOWEVENT;
  e.window.event = (uint8_t)what;
  return e;
}

// Each list gets a new window, so keys left down by one case cannot affect the next.
std::vector<Ev> run(const std::vector<SDL_Event> &events) {
  WexoWindow *w = wexo_window_alloc("t");
  for (const SDL_Event &e : events) wexo_translate_event(w, &e);
  std::vector<Ev> out = drain(w);
  wexo_window_free(w);
  return out;
}

TEST(Input, KeysBecomeSetOneCodesAndCharactersFollowTheirKey) {
  struct Case {
    const char *what;
    std::vector<SDL_Event> in;
    std::vector<Ev> out;
  };
  // Key codes are 0x1000 plus the set-1 scan code, with 0x100 added for extended keys: right Ctrl
  // is 0x1D, so 0x111D. In the Latin-1 case U+00E9 is posted as 0xE9 while U+20AC lies above 0xFF
  // and is dropped. Its literal is split before "b" because b is a hex digit and would be
  // swallowed by the \xac escape.
  const Case cases[] = {
      {"press, text, release",
       {key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a'), text("a"), key(SDL_KEYUP, SDL_SCANCODE_A, 'a')},
       {{0x101E, 1}, {'a', 1}, {0x101E, 0}}},
      {"auto-repeat gives further presses",
       {key(SDL_KEYDOWN, SDL_SCANCODE_N, 'n'), key(SDL_KEYDOWN, SDL_SCANCODE_N, 'n', 0, 1),
        key(SDL_KEYUP, SDL_SCANCODE_N, 'n')},
       {{0x1031, 1}, {0x1031, 1}, {0x1031, 0}}},
      {"extended keys",
       {key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL), key(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP),
        key(SDL_KEYDOWN, SDL_SCANCODE_PAUSE, SDLK_PAUSE)},
       {{0x111D, 1}, {0x1148, 1}, {0x1045, 1}}},
      {"Latin-1 text only", {text("\xc3\xa9\xe2\x82\xac" "b")}, {{0xE9, 1}, {'b', 1}}},
      {"keys without a set-1 code are not posted, nor is scan code 0",
       {key(SDL_KEYDOWN, SDL_SCANCODE_F13, SDLK_F13), key(SDL_KEYUP, SDL_SCANCODE_F13, SDLK_F13),
        key(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN, 0)},
       {}},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.in), c.out) << c.what;
}

TEST(Input, ControlCharactersAreMadeForTheKeysThatHaveThem) {
  struct Case {
    SDL_Scancode sc;
    SDL_Keycode sym;
    uint16_t mod;
    int ch;  // -1: none
  };
  // With Ctrl, a letter or bracket gives its code's low five bits: 'z' is 122, and 122 & 31 = 26.
  // SDL sends no text event for these characters, so they have to come from the key press.
  const Case cases[] = {
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 8},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL, 127},
      {SDL_SCANCODE_TAB, SDLK_TAB, 0, 9},
      {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, 9},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 13},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 13},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RCTRL, 10},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 27},
      {SDL_SCANCODE_A, 'a', KMOD_LCTRL, 1},
      {SDL_SCANCODE_Z, 'z', KMOD_RCTRL, 26},
      {SDL_SCANCODE_LEFTBRACKET, '[', KMOD_LCTRL, 27},
      {SDL_SCANCODE_BACKSLASH, '\\', KMOD_LCTRL, 28},
      {SDL_SCANCODE_RIGHTBRACKET, ']', KMOD_LCTRL, 29},
      {SDL_SCANCODE_A, 'a', 0, -1},     // ordinary characters come as text
      {SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL, -1},
  };
  for (const Case &c : cases) {
    // The scan code comes from the translator's own table, so this test checks the characters and
    // their place after the key, not the scan codes.
    int scan = wexo_scan_from_sdl(c.sc);
    std::vector<Ev> expect = {{0x1000 | scan, 1}};
    if (c.ch >= 0) expect.push_back({c.ch, 1});
    EXPECT_EQ(run({key(SDL_KEYDOWN, c.sc, c.sym, c.mod)}), expect) << c.sc << " mod " << c.mod;
  }
}

TEST(Input, AltFiltersPressesButNeverReleases) {
  const std::vector<Ev> got = run({
      key(SDL_KEYDOWN, SDL_SCANCODE_W, 'w'),
      key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
      key(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT),
      key(SDL_KEYUP, SDL_SCANCODE_W, 'w', KMOD_LALT),  // the throttle must not stick
      key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, 0),
      key(SDL_KEYDOWN, SDL_SCANCODE_Q, 'q', KMOD_LALT | KMOD_LCTRL),  // AltGr: an ordinary key
  });
  // Alt's own press carries the Alt modifier and is filtered too, yet its release is posted, so
  // readers must accept a release without a press. Q with Alt and Ctrl gives only its key code;
  // the control character 17 that Ctrl alone would add must not follow.
  const std::vector<Ev> expect = {{0x1011, 1}, {0x1011, 0}, {0x1038, 0}, {0x1010, 1}};
  EXPECT_EQ(got, expect);
}

TEST(Input, ButtonsCloseAndFocusLoss) {
  WexoWindow *w = wexo_window_alloc("t");
  const SDL_Event in[] = {
      button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT),  button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE),
      button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE),  button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT),
      button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT),   button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1),
      key(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP),    key(SDL_KEYDOWN, SDL_SCANCODE_B, 'b'),
      key(SDL_KEYUP, SDL_SCANCODE_B, 'b'),           window_event(SDL_WINDOWEVENT_CLOSE),
  };
  for (const SDL_Event &e : in) wexo_translate_event(w, &e);
  // Ten events go in and nine come out, since the extra button X1 has no code. The left button and
  // the Up key are never released, which sets up the focus check below.
  std::vector<Ev> expect = {{0x2000, 1}, {0x2001, 1}, {0x2001, 0}, {0x2002, 1}, {0x2002, 0},
                            {0x1148, 1}, {0x1030, 1}, {0x1030, 0}, {0xDEAD, 1}};
  std::vector<int64_t> stamps;
  EXPECT_EQ(drain(w, &stamps), expect);
  // Focus goes: whatever is still down is let go, stamped now, once.
  int64_t s;
  int32_t us;
  wexo_time(&s, &us);
  SDL_Event lost = window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  wexo_translate_event(w, &lost);
  // The second loss must add nothing, because the first has already cleared what was held.
  wexo_translate_event(w, &lost);
  stamps.clear();
  std::vector<Ev> released = drain(w, &stamps);
  // Keys are let go before buttons, although the left button went down first.
  std::vector<Ev> expect_released = {{0x1148, 0}, {0x2000, 0}};
  EXPECT_EQ(released, expect_released);
  for (int64_t t : stamps) EXPECT_GE(t, s * 1000000 + us);
  wexo_window_free(w);
}

TEST(Input, SignalsBecomeTheCloseRequest) {
  WexoWindow *w = wexo_window_alloc("t");
  // Must come before raise(), since the default action of SIGTERM would end the test process.
  wexo_signals_install();
  raise(SIGTERM);
  wexo_pump_messages(w);
  int code = 0, pressed = 0;
  // Reads the ring directly, because the public readers pump by themselves and would hide whether
  // the call above posted the request.
  ASSERT_EQ(wexo_event_ring_take(&w->ring, &code, &pressed, nullptr, nullptr), 1);
  EXPECT_EQ(code, 0xDEAD);
  EXPECT_EQ(pressed, 1);
  wexo_pump_messages(w);  // one request per signal
  EXPECT_EQ(w->ring.count, 0);
  wexo_signals_remove();
  wexo_window_free(w);
}

// The whole path: SDL's queue, the pump, the reader.
TEST(Input, PumpedEventsReachTheReader) {
  if (!platform_test_video()) GTEST_SKIP() << "no SDL video";
  WexoWindow *w = wexo_window_alloc("t");
  wexo_pump_messages(w);
  // Starting SDL video can queue events of its own; they are thrown away so that the next event
  // read is the M press.
  drain(w);
  SDL_Event d = key(SDL_KEYDOWN, SDL_SCANCODE_M, 'm');
  SDL_Event u = key(SDL_KEYUP, SDL_SCANCODE_M, 'm');
  SDL_PushEvent(&d);
  SDL_PushEvent(&u);
  int code = 0, pressed = 0;
  int64_t s1, s2;
  int32_t u1, u2;
  // There is no pump call after the pushes: the reader has to fetch from SDL's queue itself.
  ASSERT_EQ(wexo_next_event_timed(w, &code, &pressed, &s1, &u1), 1);
  EXPECT_EQ(code, 0x1032);
  EXPECT_EQ(pressed, 1);
  ASSERT_EQ(wexo_next_event_timed(w, &code, &pressed, &s2, &u2), 1);
  EXPECT_EQ(code, 0x1032);
  EXPECT_EQ(pressed, 0);
  EXPECT_LE(s1 * 1000000 + u1, s2 * 1000000 + u2);
  wexo_window_free(w);
}

}  // namespace
