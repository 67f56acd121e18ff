// Key names, the scan table, aliases, interning, device buttons and axes.
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "platform/wexo_test.h"
#include "platform_test_util.h"

namespace {

// Checks the mapping between key names, scan codes, bindings, aliases and input devices, in both
// directions. Key codes are 0x1000 plus a 9-bit scan, while device codes join a device id with a
// button number. A name provider turns a scan into system text, and an empty text, as given here
// for every scan, leaves the answer to the built-in table or the hex form. The provider is shared
// state, so the fixture resets it after each test. The device tests use fake records whose
// callbacks count calls in one global, which is cleared before counting starts.
const char *no_names(int) { return ""; }

// A small system table in the style of a US layout.
const char *us_names(int scan) {
  // Scans with 0x100 set are the extended keys: 0x1C is the main Return, 0x11C the one on the
  // keypad. Several texts differ on purpose from the built-in names, such as "Escape" for "Esc"
  // and "PageUp" for "Page Up", so a test can tell which source answered.
  switch (scan) {
  case 0x01: return "Escape";
  case 0x0E: return "Backspace";
  case 0x1C: return "Return";
  case 0x1D: return "Left Ctrl";
  case 0x1E: return "A";
  case 0x2A: return "Left Shift";
  case 0x31: return "N";
  case 0x32: return "M";
  case 0x39: return "Space";
  case 0x38: return "Left Alt";
  case 0x11C: return "Keypad Enter";
  case 0x11D: return "Right Ctrl";
  case 0x149: return "PageUp";
  case 0x14B: return "Left";
  case 0x15B: return "Left GUI";
  default: return "";
  }
}

// Names that must be cleaned: a duplicate, one outside Latin-1, one in it as UTF-8.
const char *odd_names(int scan) {
  // The lower scan keeps a name that occurs twice, so 0x2D stays "X" and 0x100 loses it.
  switch (scan) {
  case 0x2D: return "X";
  case 0x100: return "X";
  case 0x10: return "\xd0\x96";  // Cyrillic Zhe
  case 0x1A: return "\xc3\x9c";  // U with diaeresis
  default: return "";
  }
}

// Pairs a provider with a label that appears in failure messages, since the same checks run under
// several providers.
struct Provider {
  const char *what;
  WexoKeyNameFn fn;
};
const Provider providers[] = {{"empty", no_names}, {"us", us_names}, {"odd", odd_names}};

class KeyNames : public ::testing::Test {
 protected:
  // Null brings back the default names from SDL. Without this, a fake provider would stay
  // installed for the tests that follow.
  void TearDown() override { wexo_set_key_name_provider(nullptr); }
};

// Folds the result and the code into one value, with 0 for a name that is not found. The start
// value of -1 would show up if a lookup reported success without writing a code.
int code_of(const char *name) {
  int code = -1;
  return wexo_key_code(&code, name) ? code : 0;
}

TEST_F(KeyNames, LookupCasesUnderEveryProvider) {
  struct Case {
    const char *name;
    int code;
  };
  // Upper and lower case are equal, and so are blank, tab and underscore, but each separator
  // counts: two blanks do not match one. Hex names need at least one digit, nothing after the
  // digits and a value up to 0x1ff; "0x1d" gives 0x1000 + 0x1d = 0x101D.
  const Case cases[] = {
      {"page_up", 0x1149}, {"PAGE UP", 0x1149}, {"Page\tUp", 0x1149}, {"0x1d", 0x101D},
      {"0X1D", 0x101D}, {"0x1ff", 0x11FF}, {"0x200", 0}, {"0x", 0}, {"0x1g", 0},
      {"Space", 0x1039}, {" ", 0x1039}, {"left_shift", 0x102A}, {"LEFT SHIFT", 0x102A},
      {"Left  Shift", 0}, {"Close", 0xDEAD}, {"mouse left", 0x2000}, {"Mouse Middle", 0x2001},
      {"MOUSE_RIGHT", 0x2002}, {"m", 0x1032}, {"n", 0x1031}, {"Keypad Enter", 0x111C},
      {"keypad .", 0x1053}, {"Num Lock", 0x1145}, {"pause", 0x1045}, {"`", 0x1029},
      {"\\", 0x102B}, {"", 0}, {"nothing at all", 0},
      // The default control and menu bindings.
      {"x", 0x102D}, {"c", 0x102E}, {"v", 0x102F}, {"left", 0x114B}, {"right", 0x114D},
      {"z", 0x102C}, {"up", 0x1148}, {"down", 0x1150}, {"right ctrl", 0x111D}, {"b", 0x1030},
      {".", 0x1034}, {"/", 0x1035}, {"[", 0x101A}, {"]", 0x101B}, {"t", 0x1014}, {"s", 0x101F},
      {"enter", 0x101C}, {"keypad enter", 0x111C}, {"esc", 0x1001}, {"page down", 0x1151},
  };
  for (const Provider &p : providers) {
    wexo_set_key_name_provider(p.fn);
    // The expected code is the same under each provider. "enter" must therefore still find 0x101C
    // when the system calls that key "Return": built-in names stay valid for lookup even where a
    // system name is shown instead.
    for (const Case &c : cases) EXPECT_EQ(code_of(c.name), c.code) << p.what << " '" << c.name << "'";
  }
}

TEST_F(KeyNames, SystemNamesComeFirstAndAreCleaned) {
  wexo_set_key_name_provider(us_names);
  EXPECT_STREQ(wexo_code_name(nullptr, 0x1039), "Space");
  EXPECT_STREQ(wexo_code_name(nullptr, 0x1001), "Escape");
  EXPECT_STREQ(wexo_code_name(nullptr, 0x1149), "PageUp");
  EXPECT_EQ(code_of("pageup"), 0x1149);
  EXPECT_EQ(code_of("return"), 0x101C);
  EXPECT_STREQ(wexo_code_name(nullptr, 0x1045), "Pause");  // no system name: table row
  EXPECT_STREQ(wexo_code_name(nullptr, 0x1138), "0x138");  // neither
  // A new provider must take effect at once. Names kept from the earlier one would still give
  // "Escape" here instead of "Esc".
  wexo_set_key_name_provider(no_names);
  EXPECT_STREQ(wexo_code_name(nullptr, 0x1039), "Space");
  EXPECT_STREQ(wexo_code_name(nullptr, 0x1001), "Esc");
  wexo_set_key_name_provider(odd_names);
  // If 0x100 were called "X" too, its name would read back as 0x102D and bind the wrong key, so it
  // falls back to its hex form.
  EXPECT_STREQ(wexo_code_name(nullptr, 0x102D), "X");
  EXPECT_STREQ(wexo_code_name(nullptr, 0x1100), "0x100");  // duplicate dropped
  EXPECT_STREQ(wexo_code_name(nullptr, 0x1010), "Q");      // not Latin-1: dropped
  // The two UTF-8 bytes C3 9C stand for U+00DC, which is the single byte DC in Latin-1.
  EXPECT_STREQ(wexo_code_name(nullptr, 0x101A), "\xdc");   // converted to Latin-1
  EXPECT_EQ(code_of("\xdc"), 0x101A);
}

TEST_F(KeyNames, SpecialCodesAndCodesWithoutNames) {
  wexo_set_key_name_provider(no_names);
  EXPECT_STREQ(wexo_code_name(nullptr, 0xDEAD), "Close");
  EXPECT_STREQ(wexo_code_name(nullptr, 0x2000), "Mouse Left");
  EXPECT_STREQ(wexo_code_name(nullptr, 0x2001), "Mouse Middle");
  EXPECT_STREQ(wexo_code_name(nullptr, 0x2002), "Mouse Right");
  // A scan without the 0x1000 mark is no key code, and 0x2003 lies past the three mouse codes.
  // Both give null, whereas a marked scan with no known name gets hex text.
  EXPECT_EQ(wexo_code_name(nullptr, 0x61), nullptr);
  EXPECT_EQ(wexo_code_name(nullptr, 0x2003), nullptr);
  EXPECT_EQ(wexo_code_name(nullptr, 0x12340001), nullptr);  // no such device
}

// Every name handed out reads back to the code it names.
TEST_F(KeyNames, EveryCodeNameRoundTrips) {
  for (const Provider &p : providers) {
    wexo_set_key_name_provider(p.fn);
    // Covers the full 9-bit range, 0 to 0x1FF, including scan 0 and scans that belong to no key.
    // These get hex names, which must read back as well.
    for (int s = 0; s < 512; s++) {
      const char *name = wexo_code_name(nullptr, 0x1000 | s);
      ASSERT_NE(name, nullptr) << p.what << " " << s;
      // Binding texts are read back up to 63 characters, so a longer name could not make the round
      // trip.
      ASSERT_LE(strlen(name), 63u);
      int code = 0;
      // Reads the name back through the binding lookup, which also knows aliases and devices, so a
      // key name must not be caught by either of them.
      ASSERT_EQ(wexo_binding_code(nullptr, &code, name), 1) << p.what << " '" << name << "'";
      EXPECT_EQ(code, 0x1000 | s) << p.what << " '" << name << "'";
    }
    for (int code : {0xDEAD, 0x2000, 0x2001, 0x2002}) {
      int back = 0;
      EXPECT_EQ(wexo_binding_code(nullptr, &back, wexo_code_name(nullptr, code)), 1);
      EXPECT_EQ(back, code);
    }
  }
}

// Every built-in row names the key that the scan table posts for it. The keys are
// given by SDL's position codes (USB usage ids), independent of our table.
TEST_F(KeyNames, BuiltInRowsAgreeWithTheScanTable) {
  struct Row {
    SDL_Scancode sdl;
    const char *name;
  };
  const Row rows[] = {
      {SDL_SCANCODE_ESCAPE, "Esc"}, {SDL_SCANCODE_0, "0"}, {SDL_SCANCODE_1, "1"},
      {SDL_SCANCODE_2, "2"}, {SDL_SCANCODE_3, "3"}, {SDL_SCANCODE_4, "4"}, {SDL_SCANCODE_5, "5"},
      {SDL_SCANCODE_6, "6"}, {SDL_SCANCODE_7, "7"}, {SDL_SCANCODE_8, "8"}, {SDL_SCANCODE_9, "9"},
      {SDL_SCANCODE_A, "A"}, {SDL_SCANCODE_B, "B"}, {SDL_SCANCODE_C, "C"}, {SDL_SCANCODE_D, "D"},
      {SDL_SCANCODE_E, "E"}, {SDL_SCANCODE_F, "F"}, {SDL_SCANCODE_G, "G"}, {SDL_SCANCODE_H, "H"},
      {SDL_SCANCODE_I, "I"}, {SDL_SCANCODE_J, "J"}, {SDL_SCANCODE_K, "K"}, {SDL_SCANCODE_L, "L"},
      {SDL_SCANCODE_M, "M"}, {SDL_SCANCODE_N, "N"}, {SDL_SCANCODE_O, "O"}, {SDL_SCANCODE_P, "P"},
      {SDL_SCANCODE_Q, "Q"}, {SDL_SCANCODE_R, "R"}, {SDL_SCANCODE_S, "S"}, {SDL_SCANCODE_T, "T"},
      {SDL_SCANCODE_U, "U"}, {SDL_SCANCODE_V, "V"}, {SDL_SCANCODE_W, "W"}, {SDL_SCANCODE_X, "X"},
      {SDL_SCANCODE_Y, "Y"}, {SDL_SCANCODE_Z, "Z"}, {SDL_SCANCODE_MINUS, "-"},
      {SDL_SCANCODE_EQUALS, "="}, {SDL_SCANCODE_LEFTBRACKET, "["}, {SDL_SCANCODE_RIGHTBRACKET, "]"},
      {SDL_SCANCODE_SEMICOLON, ";"}, {SDL_SCANCODE_APOSTROPHE, "'"}, {SDL_SCANCODE_GRAVE, "`"},
      {SDL_SCANCODE_BACKSLASH, "\\"}, {SDL_SCANCODE_COMMA, ","}, {SDL_SCANCODE_PERIOD, "."},
      {SDL_SCANCODE_SLASH, "/"}, {SDL_SCANCODE_BACKSPACE, "Backspace"}, {SDL_SCANCODE_TAB, "Tab"},
      {SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_LCTRL, "Left Ctrl"},
      {SDL_SCANCODE_LSHIFT, "Left Shift"}, {SDL_SCANCODE_RSHIFT, "Right Shift"},
      {SDL_SCANCODE_SPACE, "Space"}, {SDL_SCANCODE_SPACE, " "}, {SDL_SCANCODE_CAPSLOCK, "Caps Lock"},
      {SDL_SCANCODE_RCTRL, "Right Ctrl"}, {SDL_SCANCODE_INSERT, "Insert"},
      {SDL_SCANCODE_DELETE, "Delete"}, {SDL_SCANCODE_HOME, "Home"}, {SDL_SCANCODE_END, "End"},
      {SDL_SCANCODE_PAGEUP, "Page Up"}, {SDL_SCANCODE_PAGEDOWN, "Page Down"},
      {SDL_SCANCODE_UP, "Up"}, {SDL_SCANCODE_DOWN, "Down"}, {SDL_SCANCODE_LEFT, "Left"},
      {SDL_SCANCODE_RIGHT, "Right"}, {SDL_SCANCODE_F1, "F1"}, {SDL_SCANCODE_F2, "F2"},
      {SDL_SCANCODE_F3, "F3"}, {SDL_SCANCODE_F4, "F4"}, {SDL_SCANCODE_F5, "F5"},
      {SDL_SCANCODE_F6, "F6"}, {SDL_SCANCODE_F7, "F7"}, {SDL_SCANCODE_F8, "F8"},
      {SDL_SCANCODE_F9, "F9"}, {SDL_SCANCODE_F10, "F10"}, {SDL_SCANCODE_F11, "F11"},
      {SDL_SCANCODE_F12, "F12"}, {SDL_SCANCODE_PAUSE, "Pause"},
      {SDL_SCANCODE_NUMLOCKCLEAR, "Num Lock"}, {SDL_SCANCODE_KP_DIVIDE, "Keypad /"},
      {SDL_SCANCODE_KP_MULTIPLY, "Keypad *"}, {SDL_SCANCODE_KP_MINUS, "Keypad -"},
      {SDL_SCANCODE_KP_7, "Keypad 7"}, {SDL_SCANCODE_KP_8, "Keypad 8"},
      {SDL_SCANCODE_KP_9, "Keypad 9"}, {SDL_SCANCODE_KP_PLUS, "Keypad +"},
      {SDL_SCANCODE_KP_4, "Keypad 4"}, {SDL_SCANCODE_KP_5, "Keypad 5"},
      {SDL_SCANCODE_KP_6, "Keypad 6"}, {SDL_SCANCODE_KP_1, "Keypad 1"},
      {SDL_SCANCODE_KP_2, "Keypad 2"}, {SDL_SCANCODE_KP_3, "Keypad 3"},
      {SDL_SCANCODE_KP_ENTER, "Keypad Enter"}, {SDL_SCANCODE_KP_0, "Keypad 0"},
      {SDL_SCANCODE_KP_PERIOD, "Keypad ."},
  };
  EXPECT_EQ(sizeof rows / sizeof rows[0], 98u);
  // With no system names, a match can come from the built-in table alone.
  wexo_set_key_name_provider(no_names);
  for (const Row &r : rows) {
    int scan = wexo_scan_from_sdl(r.sdl);
    // 0 means that SDL's key has no scan code; going on would compare the name with the bare
    // 0x1000.
    ASSERT_NE(scan, 0) << r.name;
    EXPECT_EQ(code_of(r.name), 0x1000 | scan) << r.name;
  }
  // Known set-1 codes, the ones easiest to get wrong.
  const std::pair<SDL_Scancode, int> fixed[] = {
      {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_PAUSE, 0x45},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x145}, {SDL_SCANCODE_PRINTSCREEN, 0x137},
      {SDL_SCANCODE_RALT, 0x138}, {SDL_SCANCODE_KP_ENTER, 0x11C}, {SDL_SCANCODE_KP_DIVIDE, 0x135},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_UNKNOWN, 0},
  };
  // Several pairs differ in 0x100 alone: Pause 0x45 and Num Lock 0x145, keypad * 0x37 and Print
  // Screen 0x137. Losing that bit would swap one key for the other. The unknown key must give 0.
  for (const auto &f : fixed) EXPECT_EQ(wexo_scan_from_sdl(f.first), f.second) << f.first;
  // One SDL key per code, so that names can be asked for each code.
  std::set<int> seen;
  for (int sdl = 0; sdl < SDL_NUM_SCANCODES; sdl++) {
    int scan = wexo_scan_from_sdl(sdl);
    if (!scan) continue;
    // The non-US hash key shares 0x2B with the backslash, so it is the one exception to the rule
    // that no two SDL keys give the same scan.
    if (sdl != SDL_SCANCODE_NONUSHASH) {
      EXPECT_TRUE(seen.insert(scan).second) << sdl;
    }
    // Compares scans rather than SDL keys, because two SDL keys share 0x2B and the way back can
    // return just one of them. Either one leads to 0x2B again.
    EXPECT_EQ(wexo_scan_from_sdl(wexo_sdl_from_scan(scan)), scan);
  }
}

// The built-in names with their set-1 codes written out, in table order. Without
// system names these alone decide what a name binds and what a key is called, so
// every row, and the absence of rows for the other keys, is pinned here.
TEST_F(KeyNames, BuiltInTableWithItsSetOneCodes) {
  struct Row {
    const char *name;
    int scan;
  };
  const Row rows[] = {
      {"Esc", 0x01}, {"0", 0x0B}, {"1", 0x02}, {"2", 0x03}, {"3", 0x04}, {"4", 0x05},
      {"5", 0x06}, {"6", 0x07}, {"7", 0x08}, {"8", 0x09}, {"9", 0x0A}, {"A", 0x1E},
      {"B", 0x30}, {"C", 0x2E}, {"D", 0x20}, {"E", 0x12}, {"F", 0x21}, {"G", 0x22},
      {"H", 0x23}, {"I", 0x17}, {"J", 0x24}, {"K", 0x25}, {"L", 0x26}, {"M", 0x32},
      {"N", 0x31}, {"O", 0x18}, {"P", 0x19}, {"Q", 0x10}, {"R", 0x13}, {"S", 0x1F},
      {"T", 0x14}, {"U", 0x16}, {"V", 0x2F}, {"W", 0x11}, {"X", 0x2D}, {"Y", 0x15},
      {"Z", 0x2C}, {"-", 0x0C}, {"=", 0x0D}, {"[", 0x1A}, {"]", 0x1B}, {";", 0x27},
      {"'", 0x28}, {"`", 0x29}, {"\\", 0x2B}, {",", 0x33}, {".", 0x34}, {"/", 0x35},
      {"Backspace", 0x0E}, {"Tab", 0x0F}, {"Enter", 0x1C}, {"Left Ctrl", 0x1D},
      {"Left Shift", 0x2A}, {"Right Shift", 0x36}, {"Space", 0x39}, {" ", 0x39},
      {"Caps Lock", 0x3A}, {"Right Ctrl", 0x11D}, {"Insert", 0x152}, {"Delete", 0x153},
      {"Home", 0x147}, {"End", 0x14F}, {"Page Up", 0x149}, {"Page Down", 0x151},
      {"Up", 0x148}, {"Down", 0x150}, {"Left", 0x14B}, {"Right", 0x14D},
      {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F}, {"F6", 0x40},
      {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44}, {"F11", 0x57}, {"F12", 0x58},
      {"Pause", 0x45}, {"Num Lock", 0x145}, {"Keypad /", 0x135}, {"Keypad *", 0x37},
      {"Keypad -", 0x4A}, {"Keypad 7", 0x47}, {"Keypad 8", 0x48}, {"Keypad 9", 0x49},
      {"Keypad +", 0x4E}, {"Keypad 4", 0x4B}, {"Keypad 5", 0x4C}, {"Keypad 6", 0x4D},
      {"Keypad 1", 0x4F}, {"Keypad 2", 0x50}, {"Keypad 3", 0x51}, {"Keypad Enter", 0x11C},
      {"Keypad 0", 0x52}, {"Keypad .", 0x53},
  };
  // The loop below uses these rows to predict each name, so the count is checked before any of
  // them is relied on.
  ASSERT_EQ(sizeof rows / sizeof rows[0], 98u);
  wexo_set_key_name_provider(no_names);
  for (const Row &r : rows) EXPECT_EQ(code_of(r.name), 0x1000 | r.scan) << "'" << r.name << "'";
  // Reverse: the first row with the code (so Space, not the blank), else the hex form.
  for (int s = 0; s < 512; s++) {
    std::string want;
    // The search stops at the first match, which makes row order matter: 0x39 has the rows "Space"
    // and " ", and the first one wins.
    for (const Row &r : rows)
      if (r.scan == s) {
        want = r.name;
        break;
      }
    if (want.empty()) {
      char hex[16];
      // The fallback is lower case without padding, so scan 0 is "0x0" and 0x54 is "0x54". The
      // longest, "0x1ff", fits the buffer easily.
      snprintf(hex, sizeof hex, "0x%x", s);
      want = hex;
    }
    const char *got = wexo_code_name(nullptr, 0x1000 | s);
    ASSERT_NE(got, nullptr) << s;
    EXPECT_EQ(std::string(got), want) << "scan 0x" << std::hex << s;
  }
  // Keys the table has no row for are known only by their system or hex names.
  for (const char *name : {"Alt", "Left Alt", "Right Alt", "Print Screen", "PrtSc", "Scroll Lock",
                           "Left Windows", "Right Windows", "Menu", "Application", "Escape",
                           "Return", "Keypad Del", "Break"})
    EXPECT_EQ(code_of(name), 0) << "'" << name << "'";
}

// SDL's key positions (USB usage ids) to the set-1 codes the game stores, for every
// key of a standard 104/105-key board, written out from the set-1 chart rather than
// taken from our own table.
TEST_F(KeyNames, ScanTableGivesSetOneCodesForTheWholeBoard) {
  struct Row {
    SDL_Scancode sdl;
    int scan;
  };
  const Row rows[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
      {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
      {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
      {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_PRINTSCREEN, 0x137}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
      {SDL_SCANCODE_PAUSE, 0x45},
      {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03},
      {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06},
      {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
      {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
      {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11},
      {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14},
      {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
      {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
      {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_BACKSLASH, 0x2B},
      {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F},
      {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22},
      {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
      {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
      {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
      {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
      {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31},
      {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34},
      {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
      {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_LGUI, 0x15B}, {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_RALT, 0x138}, {SDL_SCANCODE_RGUI, 0x15C},
      {SDL_SCANCODE_APPLICATION, 0x15D}, {SDL_SCANCODE_RCTRL, 0x11D},
      {SDL_SCANCODE_INSERT, 0x152}, {SDL_SCANCODE_HOME, 0x147}, {SDL_SCANCODE_PAGEUP, 0x149},
      {SDL_SCANCODE_DELETE, 0x153}, {SDL_SCANCODE_END, 0x14F}, {SDL_SCANCODE_PAGEDOWN, 0x151},
      {SDL_SCANCODE_UP, 0x148}, {SDL_SCANCODE_LEFT, 0x14B}, {SDL_SCANCODE_DOWN, 0x150},
      {SDL_SCANCODE_RIGHT, 0x14D},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x145}, {SDL_SCANCODE_KP_DIVIDE, 0x135},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_MINUS, 0x4A},
      {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
      {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C},
      {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
      {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_ENTER, 0x11C}, {SDL_SCANCODE_KP_0, 0x52},
      {SDL_SCANCODE_KP_PERIOD, 0x53},
  };
  ASSERT_EQ(sizeof rows / sizeof rows[0], 106u);  // 104 keys, the two ISO keys
  // Tests the table directly, without names, so keys that have no built-in name, such as Left Alt
  // or the Windows keys, are covered too.
  for (const Row &r : rows) EXPECT_EQ(wexo_scan_from_sdl(r.sdl), r.scan) << "SDL scancode " << r.sdl;
}

TEST_F(KeyNames, EmptyNamesBindNothing) {
  for (const Provider &p : providers) {
    wexo_set_key_name_provider(p.fn);
    // A marker value: a failed lookup must leave the caller's code untouched, so 77 has to survive
    // the three calls below.
    int code = 77;
    EXPECT_EQ(wexo_key_code(&code, ""), 0) << p.what;
    EXPECT_EQ(wexo_binding_code(nullptr, &code, ""), 0) << p.what;
    // A null text is accepted and treated like an empty one.
    EXPECT_EQ(wexo_binding_code(nullptr, &code, nullptr), 0) << p.what;
    EXPECT_EQ(code, 77);
  }
}

TEST_F(KeyNames, LooseCompare) {
  struct Case {
    const char *a, *b;
    int same;
  };
  const Case cases[] = {
      {"left_shift", "LEFT SHIFT", 1}, {"a\tb", "A_B", 1}, {"ab", "a b", 0}, {"a  b", "a b", 0},
      {"abc", "ab", 0},   {"", "", 1},  {"\xdc", "\xfc", 0}, {"Keypad .", "keypad .", 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(wexo_name_compare(c.a, c.b) == 0, c.same == 1) << c.a << " / " << c.b;
}

TEST(Aliases, SecondAliasIsRefusedAndValuesResolveOnce) {
  std::string before = platform_test_log();
  // The alias calls take no window, so the table is shared by the whole process, and nothing here
  // removes an entry. The names must not clash with the default aliases or with each other.
  EXPECT_EQ(wexo_alias_add("test-alias-x", "Mouse.axis[0]"), 1);
  EXPECT_EQ(wexo_alias_add("test-alias-x", "Joystick1.axis[3]"), 0);
  EXPECT_STREQ(wexo_alias_lookup("test-alias-x"), "Mouse.axis[0]");
  const char *plain = "not an alias";
  // This compares pointers, not text: a name that is no alias comes back as the very pointer
  // passed in, so callers can use the result without a null check.
  EXPECT_EQ(wexo_alias_lookup(plain), plain);
  std::string log = platform_test_log();
  if (!log.empty()) {
    EXPECT_NE(log.find("Second alias for 'test-alias-x' ('Joystick1.axis[3]') ignored\n"),
              std::string::npos);
  }
  // One level only: an alias of an alias does not reach the key.
  ASSERT_EQ(wexo_alias_add("test-alias-b", "Space"), 1);
  ASSERT_EQ(wexo_alias_add("test-alias-a", "test-alias-b"), 1);
  int code = 0;
  EXPECT_EQ(wexo_binding_code(nullptr, &code, "test-alias-b"), 1);
  EXPECT_EQ(code, 0x1039);
  // The alias gives the text "test-alias-b", which is then looked up as a key or device name and
  // matches neither.
  EXPECT_EQ(wexo_binding_code(nullptr, &code, "test-alias-a"), 0);
}

TEST(Intern, SameTextSamePointer) {
  // Two separate arrays with the same text. With string literals the compiler could merge both
  // into one address, and the pointer comparison would prove nothing.
  char a[] = "Joystick1 button 3";
  char b[] = "Joystick1 button 3";
  const char *pa = wexo_intern(a);
  EXPECT_EQ(pa, wexo_intern(b));
  // The result is a stored copy rather than the caller's buffer, so it does not change when that
  // buffer is reused.
  EXPECT_NE(pa, a);
  EXPECT_STREQ(pa, a);
  EXPECT_NE(wexo_intern("Joystick1 button 4"), pa);
  EXPECT_EQ(wexo_intern(""), wexo_intern(""));
}

// ---- devices with a fake record -------------------------------------------------
struct FakeCounts {
  // Shared by the fake callbacks of all devices, so a test that checks the counts clears them
  // first and then compares totals.
  int activated, acquired, released;
} counts;

// The comma expression counts the call and then returns 1 for success.
int fake_activate(InputDevice *) { return ++counts.activated, 1; }
int fake_acquire(InputDevice *) { return ++counts.acquired, 1; }
// Refuses without counting, so a failed attempt leaves the totals as they were.
int fake_acquire_fails(InputDevice *) { return 0; }
void fake_release(InputDevice *) { ++counts.released; }
// Puts the axis number into the value, so a read shows which axis was asked for: axis 2 gives
// 1002.
int fake_read(InputDevice *, int index) { return 1000 + index; }

// Builds a zeroed device record and adds it to the window's list. The tests do not free it
// themselves; closing the window's devices takes it off the list.
InputDevice *fake_device(WexoWindow *w, const char *name, int buttons, int axes) {
  InputDevice *d = (InputDevice *)calloc(1, sizeof(InputDevice));
  snprintf(d->name_text, sizeof d->name_text, "%s", name);
  // The name points into the record itself, so the record must stay where it is and cannot be
  // copied byte by byte.
  d->name = d->name_text;
  // The id is asked for before the device joins the list. It depends on the devices already there:
  // a second one with the same name gets a different id.
  d->id = wexo_device_id(w, d->name);
  d->buttons = buttons;
  d->axes = axes;
  d->activate = fake_activate;
  d->acquire = fake_acquire;
  d->release = fake_release;
  d->read_axis = fake_read;
  wexo_device_add(w, d);
  return d;
}

TEST(Devices, IdsAreHashedMaskedAndUnique) {
  WexoWindow *w = wexo_window_alloc("t");
  // "cursor": even letters c r o = 324, odd u s r = 346; 324 + 256 * 346 = 88900 = 0x15B44.
  EXPECT_EQ(wexo_device_id(w, "cursor"), 0x5B440000);
  // Bytes above 127 sum negative; the id still stays clear of the release bit.
  EXPECT_EQ(wexo_device_id(w, "\xff\xff"), 0x7EFF0000);
  InputDevice *a = fake_device(w, "Pad", 4, 0);
  InputDevice *b = fake_device(w, "Pad", 4, 0);
  EXPECT_NE(a->id, b->id);
  // On a clash the id moves up by one step in its upper half, and the mask keeps bit 31 clear.
  EXPECT_EQ(b->id, (a->id + 0x10000) & 0x7FFF0000);
  // The walk wraps within bits 16-30 and skips 0.
  InputDevice *top = fake_device(w, "\xff\xff", 1, 0);
  InputDevice *next = fake_device(w, "\xff\xff", 1, 0);
  EXPECT_EQ(top->id, 0x7EFF0000);
  EXPECT_EQ(next->id, 0x7F000000);
  for (InputDevice *d = w->devices; d; d = d->next) {
    EXPECT_EQ(d->id & 0x8000FFFF, 0);
    EXPECT_NE(d->id, 0);
  }
  wexo_devices_close(w);
  wexo_window_free(w);
}

TEST(Devices, ButtonBindingAndNames) {
  WexoWindow *w = wexo_window_alloc("t");
  InputDevice *joy = fake_device(w, "Joystick1", 4, 2);
  // The two lengths lie on either side of the limit: 63 characters still read back, 64 do not.
  std::string long63(63, 'L'), long64(64, 'L');
  InputDevice *l63 = fake_device(w, long63.c_str(), 2, 0);
  // Cleared after the devices are made, so the totals below come from the bindings alone.
  counts = {};
  int c1 = 0, c2 = 0;
  EXPECT_EQ(wexo_binding_code(w, &c1, "Joystick1.key[3]"), 1);
  EXPECT_EQ(wexo_binding_code(w, &c2, "Joystick1 button 3"), 1);
  EXPECT_EQ(c1, joy->id | 3);
  EXPECT_EQ(c1, c2);
  EXPECT_EQ(joy->active, 1);
  // Each successful binding calls the activate callback, even when the device is already active.
  // The callback must therefore cope with repeated calls, while the active field stays 1.
  EXPECT_EQ(counts.activated, 2);
  int c = 0;
  // Valid buttons run from 0 to count - 1, here 0 to 3. Number 256 would also spill over the 8
  // bits of a button number, and a negative one would disturb the id bits.
  EXPECT_EQ(wexo_binding_code(w, &c, "Joystick1.key[4]"), 0);    // beyond the count
  EXPECT_EQ(wexo_binding_code(w, &c, "Joystick1.key[256]"), 0);  // beyond 8 bits
  EXPECT_EQ(wexo_binding_code(w, &c, "Joystick1.key[-1]"), 0);
  EXPECT_EQ(wexo_binding_code(w, &c, "joystick1.key[0]"), 0);    // device names are exact
  EXPECT_EQ(wexo_binding_code(w, &c, "Joystick2.key[0]"), 0);
  // Names of device buttons read back to the same code.
  const char *name = wexo_code_name(w, joy->id | 3);
  // Both spellings are accepted as input, but the name handed out has the "button" form.
  EXPECT_STREQ(name, "Joystick1 button 3");
  EXPECT_EQ(wexo_binding_code(w, &c, name), 1);
  EXPECT_EQ(c, joy->id | 3);
  // Only the device's own id in the upper half names a button.
  EXPECT_EQ(wexo_code_name(w, (int)(0x80000000u | (uint32_t)joy->id | 3)), nullptr);
  name = wexo_code_name(w, l63->id | 1);
  EXPECT_EQ(wexo_binding_code(w, &c, name), 1) << name;
  EXPECT_EQ(c, l63->id | 1);
  EXPECT_EQ(wexo_binding_code(w, &c, (long63 + ".key[1]").c_str()), 1);
  // 64 characters are more than the binding texts read back; the roll call never
  // makes such names.
  fake_device(w, long64.c_str(), 2, 0);
  EXPECT_EQ(wexo_binding_code(w, &c, (long64 + " button 1").c_str()), 0);
  wexo_devices_close(w);
  wexo_window_free(w);
}

TEST(Devices, AxesAcquireOnceAndReleaseOnce) {
  WexoWindow *w = wexo_window_alloc("t");
  InputDevice *d = fake_device(w, "Stick", 0, 3);
  counts = {};
  AxisHandle *a = wexo_axis_open(w, "Stick.axis[2]");
  AxisHandle *b = wexo_axis_open(w, "Stick axis 2");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Two handles on one device share a single acquisition, and open_axes counts the handles. The
  // two spellings of the axis name lead to the same axis.
  EXPECT_EQ(counts.acquired, 1);
  EXPECT_EQ(d->open_axes, 2);
  EXPECT_EQ(wexo_axis_read(a), 1002);
  // With three axes the valid numbers are 0 to 2. These failed opens must not raise the count, or
  // the closing calls below would never bring it to zero and release the device.
  EXPECT_EQ(wexo_axis_open(w, "Stick.axis[3]"), nullptr);
  EXPECT_EQ(wexo_axis_open(w, "Stick.axis[-1]"), nullptr);
  EXPECT_EQ(wexo_axis_open(w, "Other.axis[0]"), nullptr);
  wexo_axis_close(a);
  // One handle is still open, so the device has to stay acquired; closing the last one releases
  // it.
  EXPECT_EQ(counts.released, 0);
  wexo_axis_close(b);
  EXPECT_EQ(counts.released, 1);
  EXPECT_EQ(d->open_axes, 0);
  // A refused acquisition gives no handle and leaves the count alone.
  d->acquire = fake_acquire_fails;
  // The count is back at zero, so this open has to acquire the device again and meets the refusal.
  EXPECT_EQ(wexo_axis_open(w, "Stick.axis[0]"), nullptr);
  EXPECT_EQ(d->open_axes, 0);
  // Closing the window releases devices with open axes once.
  d->acquire = fake_acquire;
  AxisHandle *c = wexo_axis_open(w, "Stick.axis[1]");
  ASSERT_NE(c, nullptr);
  // Freed directly instead of through wexo_axis_close, which would release the device. This way
  // open_axes is still 1 when the devices are closed.
  free(c);  // the handle's device goes with the window
  wexo_devices_close(w);
  // One release came from closing handle b and one from closing the devices with an axis still
  // open.
  EXPECT_EQ(counts.released, 2);
  EXPECT_EQ(w->devices, nullptr);
  wexo_window_free(w);
}

TEST(Devices, CursorDeviceAndItsAliases) {
  WexoWindow *w = wexo_window_alloc("t");
  wexo_cursor_device_add(w);
  ASSERT_NE(w->devices, nullptr);
  // The head of the list is enough here, as the cursor is the one device added to this window.
  EXPECT_STREQ(w->devices->name, "cursor");
  EXPECT_STREQ(wexo_alias_lookup("cursor-x"), "cursor.axis[0]");
  EXPECT_STREQ(wexo_alias_lookup("cursor-y"), "cursor.axis[1]");
  AxisHandle *x = wexo_axis_open(w, "cursor-x");
  AxisHandle *y = wexo_axis_open(w, "cursor.axis[1]");
  EXPECT_NE(x, nullptr);
  EXPECT_NE(y, nullptr);
  // The cursor has two axes, 0 and 1, so the next number is refused.
  EXPECT_EQ(wexo_axis_open(w, "cursor.axis[2]"), nullptr);
  wexo_axis_close(x);
  wexo_axis_close(y);
  wexo_devices_close(w);
  wexo_window_free(w);
}

// SDL's own names for the keys (layout-aware; the dummy driver's default layout
// when there is no display).
TEST(SdlKeyNames, NamesFromSdlRoundTrip) {
  // SDL's key names depend on the keyboard layout, which needs its video part running; without it
  // the test is skipped rather than failed.
  if (!platform_test_video()) GTEST_SKIP() << "no SDL video";
  // Null selects SDL's own names in place of a fake provider.
  wexo_set_key_name_provider(nullptr);
  EXPECT_STREQ(wexo_code_name(nullptr, 0x101E), "A");
  EXPECT_STREQ(wexo_code_name(nullptr, 0x1039), "Space");
  EXPECT_EQ(code_of("n"), 0x1031);
  EXPECT_EQ(code_of("m"), 0x1032);
  EXPECT_EQ(code_of("enter"), 0x101C);
  EXPECT_EQ(code_of("right ctrl"), 0x111D);
  EXPECT_EQ(code_of("page up"), 0x1149);
  // The default control and menu bindings also resolve under SDL's names.
  const std::pair<const char *, int> defaults[] = {
      {"x", 0x102D}, {"c", 0x102E}, {"v", 0x102F}, {"left", 0x114B}, {"right", 0x114D},
      {"z", 0x102C}, {"up", 0x1148}, {"down", 0x1150}, {"b", 0x1030}, {"pause", 0x1045},
      {".", 0x1034}, {"\\", 0x102B}, {"/", 0x1035}, {"[", 0x101A}, {"]", 0x101B},
      {"t", 0x1014}, {"s", 0x101F}, {"keypad enter", 0x111C}, {"esc", 0x1001},
      {"page down", 0x1151}, {"Space", 0x1039}, {" ", 0x1039}, {"left shift", 0x102A},
      {"keypad 5", 0x104C}, {"num lock", 0x1145},
  };
  // SDL calls some of these keys by other names, such as "Escape" for "esc", so the built-in names
  // must keep working beside SDL's.
  for (const auto &d : defaults) EXPECT_EQ(code_of(d.first), d.second) << "'" << d.first << "'";
  std::set<std::string> names;
  for (int s = 1; s < 512; s++) {
    const char *name = wexo_code_name(nullptr, 0x1000 | s);
    ASSERT_NE(name, nullptr);
    // The set stores the text, not the pointer, so two scans with equal names are caught even if
    // their strings lie at different addresses.
    EXPECT_TRUE(names.insert(name).second) << name;
    int code = 0;
    // Uses the plain key lookup, so no alias or device can supply the answer. Since it ignores
    // case, two names that differ in case alone would fail the code comparison.
    ASSERT_EQ(wexo_key_code(&code, name), 1) << name;
    EXPECT_EQ(code, 0x1000 | s) << name;
  }
}

}  // namespace
