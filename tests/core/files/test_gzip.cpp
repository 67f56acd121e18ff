// Gzip streams against the real gzip command: members, header fields, damage.
#include <string.h>

#include <algorithm>

#include "files_fixture.h"
#include "test_files.h"

class GzipTest : public FilesTest {
 protected:
  std::string plain;  // the source bytes
  void SetUp() override {
    FilesTest::SetUp();
    // Compressible and not: text lines, then bytes that defeat the coder.
    for (int i = 0; i < 3000; i++) plain += "line " + std::to_string(i * 37 % 1001) + " of text\n";
    uint32_t x = 12345;
    for (int i = 0; i < 50000; i++) {
      x = x * 1103515245u + 12345u;
      plain += (char)(x >> 24);
    }
    write_file(root + "/src.bin", plain);
  }
  std::string gz(const std::string &args) {
    std::string out = root + "/src.bin.gz";
    EXPECT_EQ(run("gzip " + args + " -c '" + root + "/src.bin' > '" + out + "'"), 0);
    return test_file_bytes_or_missing(out);
  }
  Stream *open_bytes(const std::string &bytes) {
    write_file(root + "/t.gz", bytes);
    return fs_open((root + "/t").c_str(), "rb");  // found through the ".gz" retry
  }
};

TEST_F(GzipTest, BlocksAndBytesEqualSource) {
  for (const char *level : {"-1", "-9", "-n", "-N"}) {
    SCOPED_TRACE(level);
    std::string z = gz(level);
    Stream *s = open_bytes(z);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(drain_getc(s) == plain);
    EXPECT_EQ(fs_damaged(s), 0);
    fs_close(s);
    for (int block : {1, 1000, 1024, 1025, 5000, 70000}) {
      s = open_bytes(z);
      EXPECT_TRUE(drain_read(s, block) == plain) << block;
      fs_close(s);
    }
  }
}

TEST_F(GzipTest, GzRetryOfRealPath) {
  gz("-9");
  Stream *s = fs_open((root + "/src.bin").c_str(), "rb");  // the plain file exists
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->gzip, 0);
  fs_close(s);
  unlink((root + "/src.bin").c_str());
  s = fs_open((root + "/src.bin").c_str(), "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->gzip, 1);
  EXPECT_TRUE(drain_read(s, 4096) == plain);
  EXPECT_EQ(fs_seek(s, 0), 0);  // gzip streams never rewind
  fs_close(s);
}

TEST_F(GzipTest, SeveralMembersAndEmptyMember) {
  std::string a = gz("-n");
  write_file(root + "/empty", "");
  run("gzip -n -c '" + root + "/empty' > '" + root + "/empty.gz'");
  std::string e = test_file_bytes_or_missing(root + "/empty.gz");
  Stream *s = open_bytes(a + e + a);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(drain_read(s, 3000) == plain + plain);
  EXPECT_EQ(fs_damaged(s), 0);
  fs_close(s);
  // zcat agrees.
  write_file(root + "/multi.gz", a + e + a);
  run("zcat '" + root + "/multi.gz' > '" + root + "/multi.out'");
  EXPECT_TRUE(test_file_bytes_or_missing(root + "/multi.out") == plain + plain);
}

TEST_F(GzipTest, TrailingGarbageStopsQuietly) {
  Stream *s = open_bytes(gz("-n") + "garbage!");
  EXPECT_TRUE(drain_read(s, 1 << 16) == plain);
  EXPECT_EQ(fs_damaged(s), 0);
  fs_close(s);
}

TEST_F(GzipTest, BadCrcAndLengthFlagged) {
  std::string z = gz("-n");
  for (size_t at : {z.size() - 8, z.size() - 1}) {  // CRC byte, length byte
    std::string bad = z;
    bad[at] ^= 0x40;
    Stream *s = open_bytes(bad);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(drain_read(s, 4096) == plain);  // delivered bytes stay delivered
    EXPECT_EQ(fs_damaged(s), 1);
    fs_close(s);
  }
  std::string bad = z;
  bad[z.size() - 8] ^= 0x40;
  write_file(root + "/bad.gz", bad);
  EXPECT_NE(run("gzip -t '" + root + "/bad.gz' 2>/dev/null"), 0);
}

TEST_F(GzipTest, TruncatedAndDamagedEndWithoutHang) {
  std::string z = gz("-9 -n");
  for (size_t len : {(size_t)10, (size_t)11, (size_t)100, z.size() / 2, z.size() - 9, z.size() - 4}) {
    Stream *s = open_bytes(z.substr(0, len));
    ASSERT_NE(s, nullptr) << len;
    std::string got = drain_read(s, 777);
    EXPECT_TRUE(got == plain.substr(0, got.size())) << len;
    EXPECT_EQ(fs_damaged(s), 1) << len;
    EXPECT_EQ(fs_getc(s), -1);
    fs_close(s);
  }
  for (size_t at : {(size_t)12, (size_t)200, z.size() / 3}) {
    std::string bad = z;
    for (size_t i = at; i < at + 16; i++) bad[i] = (char)(bad[i] ^ 0xA5);
    Stream *s = open_bytes(bad);
    ASSERT_NE(s, nullptr);
    std::string got = drain_getc(s);
    EXPECT_LE(got.size(), plain.size() + 65536);
    EXPECT_EQ(fs_damaged(s), 1) << at;
    fs_close(s);
  }
}

// Header fields written by hand: extra field, name, comment and header check.
static std::string header(int flags, const std::string &fields) {
  std::string h = "\x1f\x8b\x08";
  h += (char)flags;
  h += std::string("\0\0\0\0\0\3", 6);
  return h + fields;
}

TEST_F(GzipTest, HeaderFieldVariants) {
  std::string z = gz("-n");
  std::string body = z.substr(10);  // raw deflate data and trailer
  struct { int flags; std::string fields; bool opens; } cases[] = {
      {4, std::string("\3\0abc", 5), true},
      {8, std::string("name.bin\0", 9), true},
      {16, std::string("a comment\0", 10), true},
      {2, "\x12\x34", true},
      {1 | 2 | 4 | 8 | 16, std::string("\1\0x", 3) + std::string("n\0c\0", 4) + "hc", true},
      {32, "", false},
      {0x80, "", false},
  };
  for (auto &c : cases) {
    Stream *s = open_bytes(header(c.flags, c.fields) + body);
    EXPECT_EQ(s != nullptr, c.opens) << c.flags;
    if (s) {
      EXPECT_TRUE(drain_read(s, 9999) == plain) << c.flags;
      fs_close(s);
    }
  }
  // Not gzip at all, and a wrong method.
  EXPECT_EQ(open_bytes("plain text, not gzip"), nullptr);
  std::string m = z;
  m[2] = 7;
  EXPECT_EQ(open_bytes(m), nullptr);
}

TEST_F(GzipTest, HeaderMustFitFirstBlock) {
  std::string body = gz("-n").substr(10);
  // A name field that never ends, and one that ends past 16 KiB.
  EXPECT_EQ(open_bytes(header(8, std::string(100, 'n'))), nullptr);
  EXPECT_EQ(open_bytes(header(8, std::string(20000, 'n') + '\0') + body), nullptr);
  EXPECT_EQ(open_bytes(header(4, std::string("\xff\xff", 2) + "short")), nullptr);
  EXPECT_EQ(open_bytes(header(2, "\x01")), nullptr);
  EXPECT_EQ(open_bytes(std::string("\x1f\x8b\x08\0\0", 5)), nullptr);
  EXPECT_EQ(open_bytes(""), nullptr);
}

TEST_F(GzipTest, InflateLimitStopsBomb) {
  write_file(root + "/zeros", std::string(3 << 20, '\0'));
  unlink((root + "/zeros.gz").c_str());
  run("gzip -9 -n -c '" + root + "/zeros' > '" + root + "/zeros.gz'");
  unlink((root + "/zeros").c_str());
  int64_t old = fs_gz_max_bytes;
  fs_gz_max_bytes = 1 << 20;
  Stream *s = fs_open((root + "/zeros").c_str(), "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ((int)drain_read(s, 65536).size(), 1 << 20);
  EXPECT_EQ(fs_damaged(s), 1);
  fs_close(s);
  fs_gz_max_bytes = old;
}

// A gzip member inside an archive reads only its own compressed bytes.
TEST_F(GzipTest, MemberWindowBoundsCompressedData) {
  std::string z = gz("-n");
  std::string other = gz("-1");
  write_file(data + "p.saf", std::to_string(z.size()) + " a.bin.gz\n" + std::to_string(other.size()) +
                                 " b.bin.gz\n-\n" + z + other);
  Stream *s = fs_open("@a.bin", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(drain_read(s, 5000) == plain);  // the next member is not read as a second member
  EXPECT_EQ(fs_damaged(s), 0);
  fs_close(s);
  // Cut short by its window: damaged, not read on into the next member.
  write_file(data + "q.saf", std::to_string(z.size() - 20) + " c.bin.gz\n-\n" + z);
  fs_reset();
  s = fs_open("@c.bin", "rb");
  ASSERT_NE(s, nullptr);
  drain_read(s, 5000);
  EXPECT_EQ(fs_damaged(s), 1);
  fs_close(s);
}

// Peeks, bytes, lines and blocks mixed on one gzip stream give the source in order,
// and pos counts each delivered byte once.
TEST_F(GzipTest, MixedReadsKeepOrderAndCount) {
  Stream *s = open_bytes(gz("-9"));
  ASSERT_NE(s, nullptr);
  std::string got;
  char buf[3000];
  for (int step = 0; got.size() < plain.size(); step++) {
    size_t before = got.size();
    switch (step % 5) {
      case 0: {
        int p = fs_peek(s);
        ASSERT_EQ(p, fs_peek(s));
        ASSERT_EQ(fs_getc(s), p);
        if (p >= 0) got += (char)p;
        break;
      }
      case 1: fs_peek(s);  // a pushback waiting for the block read
      /* fall through */
      case 2: {
        int n = fs_read(s, buf, 1 + step * 37 % 2999);
        got.append(buf, n > 0 ? n : 0);
        break;
      }
      case 3: {
        // The source may hold zero bytes, so the line's length comes from the source.
        int n = 1 + step % 200;
        size_t nl = plain.find('\n', got.size());
        size_t len = std::min({(size_t)n - 1, plain.size() - got.size(),
                               nl == std::string::npos ? plain.size() : nl - got.size() + 1});
        if (fs_gets(s, buf, n)) {
          ASSERT_EQ(std::string(buf, len), plain.substr(got.size(), len)) << "step " << step;
          got.append(buf, len);
        }
        break;
      }
      default: {
        int c = fs_getc(s);
        if (c >= 0) got += (char)c;
      }
    }
    ASSERT_EQ((size_t)s->pos - (s->pushback >= 0 ? 1 : 0), got.size()) << "step " << step;
    if (got.size() == before && step % 5 != 3 && fs_peek(s) < 0) break;
  }
  EXPECT_TRUE(got == plain);
  EXPECT_EQ(fs_getc(s), -1);
  EXPECT_EQ(fs_damaged(s), 0);
  fs_close(s);
}
