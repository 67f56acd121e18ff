// The game's formatted input: compared with the C library's sscanf wherever the
// rules agree, then the cases where the game's own rules hold.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "files_fixture.h"

// The tables hand sscanf formats that are data.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Some cases pass what the game's rules want where C's would want another type.
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"

// One or two int conversions (and an optional %n), against sscanf.
TEST(Scanf, IntegersMatchSscanf) {
  struct { const char *fmt, *in; } cases[] = {
      {"%d", "  -12abc"}, {"%d", "+7"}, {"%d", "0"}, {"%d", "2147483647"}, {"%d", "-2147483648"},
      {"%d", ""}, {"%d", "   "}, {"%d", "abc"}, {"%d", "- 5"}, {"%d", "\t\n\v\f\r 9"},
      {"%d %d", "12 34"}, {"%d %d", "5 x"}, {"%d %d", "5 "}, {"%d,%d", "1,2"}, {"%2d%d", "12345"},
      {"%3d%d", "-12345"}, {"%i", "0x1F"}, {"%i", "017"}, {"%i", "0"}, {"%i", "-0x10"}, {"%i", "08"},
      {"%i %i", "0X7fffffff 19"}, {"%i", "+12"}, {"%o", "777"}, {"%o", "-17"}, {"%o", "8"},
      {"%x", "ff"}, {"%x", "-1a"}, {"%X", "7FFFFFFF"}, {"%x", "g"}, {"%*d %d", "1 2"},
      {"%d%n", "42 "}, {"%d %n%d", "1   2"}, {"x%d", "x5"}, {"a%db%d", "a5b6"}, {"%%%d", "%5"},
      {"%d%%", "5%"}, {"%1d%1d", "789"}, {"%hd", "123"}, {"%hi", "-0x7f"},
  };
  for (auto &c : cases) {
    int a1 = -99, b1 = -99, a2 = -99, b2 = -99, c1 = -99, c2 = -99;
    short h1 = -99, h2 = -99;
    bool shorts = strstr(c.fmt, "%h") != nullptr;
    int want, got;
    if (shorts) {
      want = sscanf(c.in, c.fmt, &h1);
      got = fs_sscanf(c.in, c.fmt, &h2);
    } else {
      want = sscanf(c.in, c.fmt, &a1, &b1, &c1);
      got = fs_sscanf(c.in, c.fmt, &a2, &b2, &c2);
    }
    EXPECT_EQ(got, want) << c.fmt << " on \"" << c.in << '"';
    EXPECT_EQ(a2, a1) << c.fmt << " on \"" << c.in << '"';
    EXPECT_EQ(b2, b1) << c.fmt << " on \"" << c.in << '"';
    EXPECT_EQ(c2, c1) << c.fmt << " on \"" << c.in << '"';
    EXPECT_EQ(h2, h1) << c.fmt << " on \"" << c.in << '"';
  }
}

TEST(Scanf, TextMatchesSscanf) {
  struct { const char *fmt, *in; } cases[] = {
      {"%5s", "  abcdefgh"}, {"%5s", "  abc def"}, {"%5s", ""}, {"%3c", "ab cd"}, {"%c", " x"}, {"%10[a-z]", "abcXYZ"}, {"%10[^\n]", "line\nnext"}, {"%10[]a]", "]]a]b"},
      {"%10[^\n]", "\nabc"}, {"%10[a-c-]", "a-b-cd"}, {"%10[^]x]", "ab]c"}, {"%3[0-9]", "12345"},
      {"%*5s%5s", "abc def"}, {"%5s%n", "abc de"}, {"%*[ab]%c", "abbac"}, {"%10[a-z]", ""},
  };
  for (auto &c : cases) {
    char w[32], g[32];
    int wn = -7, gn = -7;
    memset(w, '#', sizeof w);
    memset(g, '#', sizeof g);
    int want = sscanf(c.in, c.fmt, w, &wn);
    int got = fs_sscanf(c.in, c.fmt, g, &gn);
    EXPECT_EQ(got, want) << c.fmt << " on \"" << c.in << '"';
    EXPECT_EQ(std::string(g, 32), std::string(w, 32)) << c.fmt << " on \"" << c.in << '"';
    EXPECT_EQ(gn, wn) << c.fmt << " on \"" << c.in << '"';
  }
}

// Inputs whose powers of ten are exact in 80 bits, where the scaling rounds once.
TEST(Scanf, DecimalsMatchSscanf) {
  const char *inputs[] = {"3.25", "-0.5", "1e3", "12.5e-1", "  +2.5E+2", ".5", "7", "1.5x",
                          "0.1", "123.456", "1e-5", "6.02214076e23", "-0", "0.000123",
                          "99999999", "3.4e38", "2.5 7.5", "1e+", "5E-2abc"};
  for (const char *in : inputs) {
    float wf = -1, gf = -1;
    double wd = -1, gd = -1;
    long double wl = -1, gl = -1;
    EXPECT_EQ(fs_sscanf(in, "%f", &gf), sscanf(in, "%f", &wf)) << in;
    EXPECT_EQ(fs_sscanf(in, "%lf", &gd), sscanf(in, "%lf", &wd)) << in;
    EXPECT_EQ(fs_sscanf(in, "%Lf", &gl), sscanf(in, "%Lf", &wl)) << in;
    EXPECT_EQ(gf, wf) << in;
    EXPECT_EQ(gd, wd) << in;
    EXPECT_EQ(gl, wl) << in;
  }
}

// Where the game's rules differ from C's or go beyond them.
TEST(Scanf, GameRules) {
  Stream s;
  int a = -1, b = -1;
  fs_open_memory(&s, "  -12abc", 8);
  EXPECT_EQ(fs_scanf(&s, "%d", &a), 1);
  EXPECT_EQ(a, -12);
  EXPECT_EQ(fs_getc(&s), 'a');

  // "0x" and no hexadecimal digit: nothing stored, "0x" consumed.
  fs_open_memory(&s, "0xg", 3);
  a = 5;
  EXPECT_EQ(fs_scanf(&s, "%i", &a), 0);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(fs_getc(&s), 'g');

  fs_open_memory(&s, "12345", 5);
  EXPECT_EQ(fs_scanf(&s, "%2d", &a), 1);
  EXPECT_EQ(fs_scanf(&s, "%d", &b), 1);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 345);

  // No "0x" prefix for %x.
  EXPECT_EQ(fs_sscanf("0x1f", "%x%n", &a, &b), 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);

  // A literal mismatch is -1 even after conversions.
  EXPECT_EQ(fs_sscanf("1;2", "%d,%d", &a, &b), -1);
  EXPECT_EQ(fs_sscanf("XYZ 1", "KQ%d", &a), -1);
  EXPECT_EQ(fs_sscanf("5", "%d,", &a), -1);
  EXPECT_EQ(fs_sscanf("5", "%%"), -1);
  EXPECT_EQ(fs_sscanf("5 x", "%d %d", &a, &b), 1);

  // Unsupported conversions end the call with the count so far.
  EXPECT_EQ(fs_sscanf("1 2", "%d %u", &a, &b), 1);
  EXPECT_EQ(fs_sscanf("1 2", "%d %", &a), 1);

  // Overflow wraps in 32 bits.
  EXPECT_EQ(fs_sscanf("4294967297", "%d", &a), 1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(fs_sscanf("-2147483649", "%d", &a), 1);
  EXPECT_EQ(a, 2147483647);
  EXPECT_EQ(fs_sscanf("99999999999999999999", "%ld", &a), 1);  // "l" stores an int

  // An empty line fails a set without the line feed.
  char line[16] = "unchanged";
  EXPECT_EQ(fs_sscanf("\nabc", "%15[^\n]", line), 0);
  EXPECT_STREQ(line, "unchanged");
}

TEST(Scanf, GameDecimals) {
  float f = -1;
  double d = -1;
  long double l = -1;
  EXPECT_EQ(fs_sscanf("1e", "%f", &f), 1);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(fs_sscanf("1.", "%f", &f), 1);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(fs_sscanf(".", "%f", &f), 1);
  EXPECT_EQ(f, 0.0f);
  f = 9;
  EXPECT_EQ(fs_sscanf("-x", "%f", &f), 0);
  EXPECT_EQ(f, 9.0f);
  int used = 0;
  EXPECT_EQ(fs_sscanf("1.2.3", "%f%n", &f, &used), 1);  // a second point ends the number
  EXPECT_EQ(used, 3);
  EXPECT_EQ(fs_sscanf("nan", "%f", &f), 0);
  EXPECT_EQ(fs_sscanf("inf", "%f", &f), 0);
  EXPECT_EQ(fs_sscanf("-infinity", "%lf", &d), 0);
  EXPECT_EQ(fs_sscanf("0x1p3", "%f", &f), 1);  // hexadecimal floats are not read
  EXPECT_EQ(f, 0.0f);

  // "l" gives a double, "L", "ll" and "q" the 80-bit value.
  EXPECT_EQ(fs_sscanf("0.1", "%lf", &d), 1);
  EXPECT_EQ(d, 0.1);
  for (const char *fmt : {"%Lf", "%llf", "%qf"}) {
    EXPECT_EQ(fs_sscanf("0.1", fmt, &l), 1);
    EXPECT_EQ(l, 0.1L) << fmt;
  }

  // Huge and tiny exponents.
  EXPECT_EQ(fs_sscanf("1e4000", "%Lf", &l), 1);
  EXPECT_NEAR((double)(l / strtold("1e4000", nullptr)), 1.0, 1e-15);
  EXPECT_EQ(fs_sscanf("1e-4000", "%Lf", &l), 1);
  EXPECT_NEAR((double)(l / strtold("1e-4000", nullptr)), 1.0, 1e-15);
  EXPECT_EQ(fs_sscanf("1e4000", "%f", &f), 1);
  EXPECT_TRUE(isinf(f));
  EXPECT_EQ(fs_sscanf("-1e400", "%lf", &d), 1);
  EXPECT_TRUE(isinf(d) && d < 0);
  EXPECT_EQ(fs_sscanf("1e-4000", "%f", &f), 1);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(fs_sscanf("0e999999999999", "%lf", &d), 1);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(fs_sscanf("1e-999999999999", "%lf", &d), 1);
  EXPECT_EQ(d, 0.0);
  // Widths count the bytes of the number.
  EXPECT_EQ(fs_sscanf("1.2345", "%4f", &f), 1);
  EXPECT_EQ(f, 1.23f);
  EXPECT_EQ(fs_sscanf("12e5", "%3f", &f), 1);
  EXPECT_EQ(f, 12.0f);
}

TEST(Scanf, StringsAndChars) {
  char w[16];
  memset(w, 0, sizeof w);
  EXPECT_EQ(fs_sscanf("  abc def", "%15s", w), 1);
  EXPECT_STREQ(w, "abc");
  char c = 'z';
  EXPECT_EQ(fs_sscanf(" x", "%c", &c), 1);
  EXPECT_EQ(c, ' ');
  char two[2] = {'q', 'q'};
  EXPECT_EQ(fs_sscanf("a", "%2c", two), -1);  // the data ends inside the field
  // A "%s" or "%[" without a width could overrun the caller's buffer: refused.
  char small[4] = "old";
  EXPECT_EQ(fs_sscanf("waytoolongforthebuffer", "%s", small), 0);
  EXPECT_STREQ(small, "old");
  EXPECT_EQ(fs_sscanf("waytoolong", "%[a-z]", small), 0);
  EXPECT_STREQ(small, "old");
  // Suppressed ones need no width.
  int n = -1;
  EXPECT_EQ(fs_sscanf("abc def", "%*s %*[a-z]%n", &n), 0);
  EXPECT_EQ(n, 7);
  // A format ending inside a set.
  EXPECT_EQ(fs_sscanf("1 abc", "%d %5[abc", &n, w), 1);
}

// "%n" counts what this call consumed, also when a pushed-back byte was waiting.
TEST(Scanf, CountWithPushback) {
  Stream s;
  fs_open_memory(&s, "  12 34", 7);
  EXPECT_EQ(fs_peek(&s), ' ');
  int a = 0, n = 0;
  EXPECT_EQ(fs_scanf(&s, "%d%n", &a, &n), 1);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(n, 4);
  short hn = 0;
  EXPECT_EQ(fs_scanf(&s, "%*d%hn", &hn), 0);
  EXPECT_EQ(hn, 3);
}

TEST(Scanf, ReadIntAndComments) {
  Stream s;
  const char *text = "# first comment\n#\n   # another\n\n  7 x";
  fs_open_memory(&s, text, (int32_t)strlen(text));
  EXPECT_EQ(fs_skip_comments(&s), 0);
  EXPECT_EQ(fs_peek(&s), '7');
  EXPECT_EQ(fs_read_int(&s), 7);
  EXPECT_EQ(fs_read_int(&s), -2147483647 - 1);
  EXPECT_EQ(fs_getc(&s), 'x');
  EXPECT_EQ(fs_read_int(&s), -2147483647 - 1);
}

// Over a file stream: the same rules, the pushback kept between calls.
TEST_F(FilesTest, ScanfOverFile) {
  write_file(data + "model.kq", "KQ1\n# comment\n1.5 -2 3e1\nname_x\n");
  Stream *s = fs_open("@model.kq", "rb");
  ASSERT_NE(s, nullptr);
  int v = 0;
  EXPECT_EQ(fs_scanf(s, "KQ%d", &v), 1);
  EXPECT_EQ(v, 1);
  fs_skip_comments(s);
  float x, y, z;
  EXPECT_EQ(fs_scanf(s, "%f %f %f", &x, &y, &z), 3);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, -2.0f);
  EXPECT_EQ(z, 30.0f);
  char name[8];
  EXPECT_EQ(fs_scanf(s, "%7s", name), 1);
  EXPECT_STREQ(name, "name_x");
  EXPECT_EQ(fs_scanf(s, "%7s", name), -1);
  fs_close(s);
}
