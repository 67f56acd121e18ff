// RIPEMD-160 against the published test vectors of its designers.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/util/digest.h"

static std::string hex_of(const uint8_t d[20]) {
  static const char *digits = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 20; i++) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

// Hashes msg in a single update. The length comes from size(), so zero bytes inside the message
// are hashed too, and the digest is turned into text while the context c is still alive.
static std::string rmd_hex(const std::string &msg) {
  Ripemd160Context c;
  rmd160_init(&c);
  rmd160_update(&c, msg.data(), msg.size());
  return hex_of(rmd160_final(&c)->digest);
}

TEST(Rmd160, PublishedVectors) {
  struct { const char *msg, *hex; } cases[] = {
      {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
      {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
      {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
      {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
      {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "b0e20b6e3116640286ed3a87a5713079b21f5189"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
  };
  // The first case feeds no bytes at all, so its digest comes from padding alone; the quotes in
  // the failure text keep that empty message visible.
  for (auto &c : cases) EXPECT_EQ(rmd_hex(c.msg), c.hex) << '"' << c.msg << '"';
}

TEST(Rmd160, MillionA) {
  // 1000000 is 15625 * 64, so the data ends exactly on a block boundary and the last block holds
  // nothing but padding.
  EXPECT_EQ(rmd_hex(std::string(1000000, 'a')), "52783243c1697bdbe16d37f97f68f08325dc1528");
}

// Every way of cutting the input gives the digest of the whole.
TEST(Rmd160, PiecesEqualWhole) {
  std::vector<uint8_t> msg(1000);
  // 131 is odd, so the byte pattern repeats only after 256 bytes; neighbouring 64-byte blocks
  // differ, and a block dropped or hashed twice would change the digest.
  for (size_t i = 0; i < msg.size(); i++) msg[i] = (uint8_t)(i * 131 + 7);
  std::string whole = rmd_hex(std::string(msg.begin(), msg.end()));
  // Sizes around the 64-byte block: 63 leaves a partly filled block that the next piece must
  // complete, 64 never leaves one, and 65 spills one byte over.
  for (size_t piece : {1, 63, 64, 65}) {
    Ripemd160Context c;
    rmd160_init(&c);
    for (size_t at = 0; at < msg.size(); at += piece)
      rmd160_update(&c, msg.data() + at, std::min(piece, msg.size() - at));
    EXPECT_EQ(hex_of(rmd160_final(&c)->digest), whole) << "piece " << piece;
  }
  // Padding boundaries: lengths 55, 56, 63, 64 fed in two parts.
  for (size_t len : {55, 56, 57, 63, 64, 119, 120}) {
    // The padding needs one marker byte and eight length bytes: 55 + 9 = 64 still fits one block,
    // while 56 forces a second. 119 and 120 repeat this one block later.
    std::string m(msg.begin(), msg.begin() + len);
    Ripemd160Context c;
    rmd160_init(&c);
    rmd160_update(&c, m.data(), len / 3);
    rmd160_update(&c, m.data() + len / 3, len - len / 3);
    rmd160_update(&c, nullptr, 0);  // nothing to add, and no buffer
    EXPECT_EQ(hex_of(rmd160_final(&c)->digest), rmd_hex(m)) << "len " << len;
  }
}

TEST(Rmd160, HexCompareEitherCase) {
  Ripemd160Context c;
  rmd160_init(&c);
  rmd160_update(&c, "abc", 3);
  const uint8_t *d = rmd160_final(&c)->digest;
  EXPECT_EQ(digest_hex_equal("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", d), 1);
  EXPECT_EQ(digest_hex_equal("8EB208F7E05D987A9B044A8E98C6B087F15A0BFC", d), 1);
  // Only the first 40 characters count; the text after them is ignored.
  EXPECT_EQ(digest_hex_equal("8eB208f7E05d987a9b044a8e98c6b087f15a0bfcXYZ", d), 1);
  EXPECT_EQ(digest_hex_equal("8eb208f7e05d987a9b044a8e98c6b087f15a0bfd", d), 0);
  // With 39 digits the string ends before the last half byte, which must count as a mismatch.
  EXPECT_EQ(digest_hex_equal("8eb208f7e05d987a9b044a8e98c6b087f15a0bf", d), 0);
  EXPECT_EQ(digest_hex_equal("", d), 0);
  EXPECT_EQ(digest_hex_equal(nullptr, d), 0);
  EXPECT_EQ(digest_hex_equal("8eb208f7e05d987a9b044a8e98c6b087f15a0b-c", d), 0);
}
