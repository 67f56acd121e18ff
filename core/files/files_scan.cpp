// The game's own formatted input over streams: a fixed set of conversions, numbers
// parsed here so that results never depend on the locale or the runtime's scanf.
#include <float.h>
#include <math.h>
#include <string.h>

#include "core/files/files_local.h"
#include "platform/wexo.h"

// Parses text from a Stream under a scanf-like format. fs_scanf and fs_sscanf prepare the
// arguments, and fs_vscanf walks the format, passing integers to fs_scan_int and decimals to
// scan_decimal and then store_decimal. A byte is usually examined with fs_peek and taken with
// fs_getc only once it fits, so the byte that ends a number or word stays in the stream for the
// next conversion or call. The number parsers report 1 for a value, 0 for no match and -1 for end
// of data, which fs_vscanf turns into its own result.
enum { SCAN_NO_WIDTH = 1000000, SCAN_EXP_CAP = 100000 };

// Classic-locale white space.
static int is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static void skip_space(Stream *s) {
  while (is_space(fs_peek(s))) fs_getc(s);
}

// Bytes delivered, not counting a pushback byte still waiting.
static int32_t consumed(const Stream *s) { return s->pos - (s->pushback >= 0 ? 1 : 0); }

// Letters run up to 35 whatever the base, so the caller must compare with its base: 'g' gives 16
// and ends a hexadecimal number.
static int digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

// The width covers the sign and any "0x" as well as the digits; 0 or less means no limit. "-12"
// with width 2 yields -1 and leaves "2" in the stream.
int fs_scan_int(Stream *s, va_list *ap, int base, int width, int flags) {
  if (width <= 0) width = SCAN_NO_WIDTH;
  int c = fs_peek(s);
  if (c < 0) return -1;
  int neg = 0;
  if (c == '-' || c == '+') {
    neg = c == '-';
    fs_getc(s);
    width--;
  }
  uint32_t value = 0;  // wraps on overflow, as the game's files expect
  int digits = 0;
  // Base 0 picks the base from the prefix. The leading "0" already counts as a digit, so "08"
  // yields 0 in base 8 and leaves the "8".
  if (base == 0 && width > 0) {
    c = fs_peek(s);
    if (c >= '1' && c <= '9') {
      base = 10;
    } else if (c == '0') {
      fs_getc(s);
      digits = 1;
      width--;
      c = fs_peek(s);
      if (width > 0 && (c == 'x' || c == 'X')) {
        fs_getc(s);
        width--;
        // The "0" now belongs to the prefix, so at least one hexadecimal digit must follow: "0x1F"
        // gives 1 * 16 + 15 = 31, while "0x" alone is no number.
        digits = 0;
        base = 16;
      } else {
        base = 8;
      }
    } else {
      return 0;
    }
  }
  // Reached with base 0 when a sign used up the whole width; the loop below then finds no digit
  // and the result is 0.
  if (base == 0) base = 10;
  while (width > 0) {
    int v = digit_value(fs_peek(s));
    if (v < 0 || v >= base) break;
    fs_getc(s);
    value = value * (uint32_t)base + (uint32_t)v;
    digits++;
    width--;
  }
  if (!digits) return 0;
  // Negating as unsigned keeps the wraparound defined: 2147483648 stays 0x80000000 and is stored
  // as -2147483648.
  if (neg) value = 0u - value;
  if (!(flags & FS_SCAN_SKIP)) {
    // Keeps the low 16 bits, so 65535 is stored as -1.
    if (flags & FS_SCAN_SHORT) *va_arg(*ap, short *) = (short)(int16_t)(uint16_t)value;
    else *va_arg(*ap, int *) = (int)(int32_t)value;
  }
  return 1;
}

// Ten to the power of the exponent's magnitude, one factor per set bit.
static long double ten_power(int mag) {
  static const long double bits[12] = {1e1L, 1e2L, 1e4L, 1e8L, 1e16L, 1e32L, 1e64L, 1e128L,
                                       1e256L, 1e512L, 1e1024L, 1e2048L};
  long double p = 1.0L;
  // Exponents beyond the table's twelve bits are taken off in steps of 4096. For 300 the loop
  // below multiplies the factors for 256, 32, 8 and 4.
  for (; mag >= 4096; mag -= 4096) p *= 1e4096L;
  for (int k = 0; k < 12; k++)
    if (mag & (1 << k)) p *= bits[k];
  return p;
}

// Decimal number into *out; 1, 0 (no number) or -1 (end of data at the first byte).
static int scan_decimal(Stream *s, int width, long double *out) {
  if (width <= 0) width = SCAN_NO_WIDTH;
  int c = fs_peek(s);
  if (c < 0) return -1;
  int neg = 0;
  if (c == '-' || c == '+') {
    neg = c == '-';
    fs_getc(s);
    width--;
  }
  long double m = 0.0L;
  int exp10 = 0, any = 0, point = 0;
  while (width > 0) {
    c = fs_peek(s);
    if (c >= '0' && c <= '9') {
      // The point is not applied here but counted in exp10: "12.5" becomes m = 125 and exp10 = -1,
      // and a single division by 10 at the end gives 12.5.
      m = m * 10.0L + (long double)(c - '0');
      if (point && exp10 > -SCAN_EXP_CAP) exp10--;
      any = 1;
    } else if (c == '.' && !point) {
      point = 1;
    } else {
      break;
    }
    fs_getc(s);
    width--;
  }
  // c still holds the byte that stopped the loop above; if the width ran out instead, the width
  // test keeps a stale c from being used.
  if (width > 0 && (c == 'e' || c == 'E')) {
    fs_getc(s);
    width--;
    int eneg = 0, e = 0;
    c = fs_peek(s);
    if (width > 0 && (c == '-' || c == '+')) {
      eneg = c == '-';
      fs_getc(s);
      width--;
    }
    while (width > 0 && (c = fs_peek(s)) >= '0' && c <= '9') {
      // Further exponent digits are still taken from the stream but no longer change e, so a long
      // run of them cannot overflow the int.
      if (e < SCAN_EXP_CAP) e = e * 10 + (c - '0');
      fs_getc(s);
      width--;
    }
    exp10 += eneg ? -e : e;
  }
  if (!any && !point) return 0;
  // Zero skips the scaling because a huge power of ten may be infinite, and zero times infinity
  // would be NaN.
  if (m != 0.0L && exp10 != 0) {
    int mag = exp10 < 0 ? -exp10 : exp10;
    if (mag > SCAN_EXP_CAP) mag = SCAN_EXP_CAP;
    long double p = ten_power(mag);
    m = exp10 < 0 ? m / p : m * p;
  }
  *out = neg ? -m : m;
  return 1;
}

// Stores v in the requested width; out-of-range values become infinities.
static void store_decimal(va_list *ap, int longs, long double v) {
  // No "l" stores a float, one stores a double, and two or an "L" store a long double; the
  // caller's pointer must match.
  if (longs >= 2) {
    *va_arg(*ap, long double *) = v;
  } else if (longs == 1) {
    double d = v > DBL_MAX ? (double)HUGE_VAL : v < -DBL_MAX ? -(double)HUGE_VAL : (double)v;
    *va_arg(*ap, double *) = d;
  } else {
    // The range is tested before the cast because converting a value the target type cannot hold
    // is undefined. 1e39 lies above FLT_MAX and becomes infinity.
    float f = v > FLT_MAX ? HUGE_VALF : v < -FLT_MAX ? -HUGE_VALF : (float)v;
    *va_arg(*ap, float *) = f;
  }
}

// Scan set behind "[": fills set, returns the format behind "]" or null when it ends first.
static const char *parse_set(const char *f, unsigned char set[256]) {
  int invert = 0;
  if (*f == '^') {
    invert = 1;
    f++;
  }
  memset(set, 0, 256);
  if (!*f) return nullptr;
  // The first character is a member even if it is "]", so a set can contain the bracket that
  // otherwise closes it.
  int prev = (unsigned char)*f++;
  set[prev] = 1;
  while (*f && *f != ']') {
    // A "-" makes a range only between two characters; right before the closing "]" it stands for
    // itself.
    if (*f == '-' && f[1] && f[1] != ']') {
      int hi = (unsigned char)f[1];
      for (int b = prev; b <= hi; b++) set[b] = 1;
      prev = hi;
      f += 2;
      continue;
    }
    prev = (unsigned char)*f++;
    set[prev] = 1;
  }
  if (!*f) return nullptr;
  if (invert)
    for (int b = 0; b < 256; b++) set[b] = !set[b];
  return f + 1;
}

static void warn_unbounded(const char *fmt) {
  // One warning is logged per process, naming the first refused format.
  static int warned;
  if (!warned) wexo_log("fs_scanf: '%%s' or '%%[' without a width in \"%.200s\" refused\n", fmt);
  warned = 1;
}

int fs_vscanf(Stream *s, const char *fmt, va_list args) {
  va_list ap;
  // The helpers advance this copy through a pointer, so each va_arg they make carries over to the
  // next conversion.
  va_copy(ap, args);
  int count = 0;
  int32_t start = consumed(s);
  const char *f = fmt;
  int result;
  for (;;) {
    // fs_peek returns bytes as 0 to 255, so the format byte must be unsigned too or values above
    // 127 would never match.
    unsigned char fc = (unsigned char)*f;
    if (!fc) {
      result = count;
      break;
    }
    if (is_space(fc)) {
      skip_space(s);
      f++;
      continue;
    }
    if (fc != '%') {
      if (fs_peek(s) != fc) {
        // A literal that does not match gives -1 even after successful conversions, unlike a
        // failed conversion, which keeps the count.
        result = -1;
        break;
      }
      fs_getc(s);
      f++;
      continue;
    }
    f++;
    int width = 0, skip = 0, shorts = 0, longs = 0;
    for (;; f++) {
      if (*f >= '0' && *f <= '9') {
        // Growth stops once the cap is reached, so a long digit string in the format cannot
        // overflow width.
        if (width < SCAN_NO_WIDTH) width = width * 10 + (*f - '0');
      } else if (*f == '*') {
        skip = 1;
      } else if (*f == 'h') {
        shorts = 1;
      } else if (*f == 'l') {
        longs++;
      } else if (*f == 'L' || *f == 'q') {
        longs = 2;
      } else {
        break;
      }
    }
    char conv = *f;
    if (conv) f++;
    int r;  // 1 converted, 0 nothing acceptable, -1 end of data
    int flags = (shorts ? FS_SCAN_SHORT : 0) | (skip ? FS_SCAN_SKIP : 0);
    switch (conv) {
      case '%':
        if (fs_peek(s) != '%') {
          va_end(ap);
          return -1;
        }
        fs_getc(s);
        continue;
      case 'd': case 'i': case 'o': case 'x': case 'X': {
        skip_space(s);
        int base = conv == 'd' ? 10 : conv == 'i' ? 0 : conv == 'o' ? 8 : 16;
        r = fs_scan_int(s, &ap, base, width, flags);
        break;
      }
      case 'f': {
        skip_space(s);
        long double v = 0;
        r = scan_decimal(s, width, &v);
        if (r == 1 && !skip) store_decimal(&ap, longs, v);
        break;
      }
      case 's': {
        if (!width && !skip) {
          warn_unbounded(fmt);
          r = 0;
          break;
        }
        skip_space(s);
        char *dst = skip ? nullptr : va_arg(ap, char *);
        // The width excludes the terminator, so the buffer needs width + 1 bytes; when no byte is
        // taken it is left untouched.
        int n = 0, lim = width ? width : SCAN_NO_WIDTH;
        int c;
        while (n < lim && (c = fs_peek(s)) >= 0 && !is_space(c)) {
          fs_getc(s);
          if (dst) dst[n] = (char)c;
          n++;
        }
        if (dst && n) dst[n] = 0;
        r = n ? 1 : -1;
        break;
      }
      case 'c': {
        // White space is not skipped here and no terminator is written. Fewer bytes than the width
        // count as end of data.
        char *dst = skip ? nullptr : va_arg(ap, char *);
        int lim = width ? width : 1, n = 0, c = 0;
        while (n < lim && (c = fs_getc(s)) >= 0) {
          if (dst) dst[n] = (char)c;
          n++;
        }
        r = n < lim ? -1 : 1;
        break;
      }
      case '[': {
        unsigned char set[256];
        const char *after = parse_set(f, set);
        if (!after) {
          r = 0;
          break;
        }
        f = after;
        if (!width && !skip) {
          warn_unbounded(fmt);
          r = 0;
          break;
        }
        char *dst = skip ? nullptr : va_arg(ap, char *);
        int n = 0, lim = width ? width : SCAN_NO_WIDTH, c = 0;
        while (n < lim && (c = fs_peek(s)) >= 0 && set[c]) {
          fs_getc(s);
          if (dst) dst[n] = (char)c;
          n++;
        }
        if (dst && n) dst[n] = 0;
        r = n ? 1 : (c < 0 ? -1 : 0);
        break;
      }
      case 'n': {
        if (!skip) {
          // A byte that was only peeked at is not included, and "%n" does not raise the returned
          // count.
          int32_t done = consumed(s) - start;
          if (shorts) *va_arg(ap, short *) = (short)done;
          else *va_arg(ap, int *) = (int)done;
        }
        continue;
      }
      default:  // unsupported conversion, or the format ends after "%"
        va_end(ap);
        return count;
    }
    if (r == 1) {
      if (!skip) count++;
      continue;
    }
    // End of data yields -1 only when nothing was stored before it.
    result = r == 0 ? count : (count ? count : -1);
    break;
  }
  va_end(ap);
  return result;
}

int fs_scanf(Stream *s, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = fs_vscanf(s, fmt, ap);
  va_end(ap);
  return r;
}

int fs_sscanf(const char *text, const char *fmt, ...) {
  Stream s;
  // The stream reads the caller's text in place and holds no file, so nothing has to be closed;
  // null text scans as empty.
  fs_open_memory(&s, text, text ? (int32_t)strlen(text) : 0);
  va_list ap;
  va_start(ap, fmt);
  int r = fs_vscanf(&s, fmt, ap);
  va_end(ap);
  return r;
}

int fs_read_int(Stream *s) {
  int v = 0;
  // Failure is reported as the smallest int, which a file containing -2147483648 would also
  // produce.
  return fs_scanf(s, "%d", &v) == 1 ? v : (-2147483647 - 1);
}

int fs_skip_comments(Stream *s) {
  for (;;) {
    // Each round takes white space and at most one "#" line up to its newline. The loop ends when
    // a round takes nothing; a byte merely peeked at does not count as progress.
    int32_t before = consumed(s);
    fs_scanf(s, " #%*[^\n]");
    if (consumed(s) == before) return 0;
  }
}
