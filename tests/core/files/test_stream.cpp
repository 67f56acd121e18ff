// Streams: windows inside archives, pushback, seeking, lines, writers and "~" backups.
#include <string.h>

#include "files_fixture.h"
#include "test_files.h"

// Checks reading and writing through streams over archive members, plain files and memory. Most
// tests put known bytes on disk, open them by an "@" name or a real path, and compare what the
// stream delivers or leaves behind. Reads share one position and one pushed-back byte, so the
// order of calls within a test matters.
TEST_F(FilesTest, MemberEndsAtItsWindow) {
  // Sizes and names come first, "-" ends the list, and the data follows in the same order. One
  // byte past ten.bin would be the 'A' of four.bin.
  write_file(data + "p.saf", "10 ten.bin\n4 four.bin\n-\n0123456789ABCD");
  Stream *s = fs_open("@ten.bin", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(drain_getc(s), "0123456789");
  EXPECT_EQ(fs_getc(s), -1);
  fs_close(s);
  s = fs_open("@ten.bin", "rb");
  char buf[64];
  EXPECT_EQ(fs_read(s, buf, sizeof buf), 10);
  EXPECT_EQ(fs_read(s, buf, sizeof buf), 0);
  EXPECT_EQ(fs_seek(s, 10), 0);  // at the window's end
  EXPECT_EQ(fs_seek(s, -1), 0);
  EXPECT_EQ(fs_seek(s, 9), 1);
  EXPECT_EQ(fs_getc(s), '9');
  EXPECT_EQ(fs_getc(s), -1);
  // The end was already reached; a seek back into the window makes the stream readable again.
  EXPECT_EQ(fs_seek(s, 2), 1);
  EXPECT_EQ(fs_gets(s, buf, 4), buf);
  EXPECT_STREQ(buf, "234");
  fs_close(s);
}

TEST_F(FilesTest, PeekThenGetc) {
  write_file(data + "f.txt", "xy");
  Stream *s = fs_open("@f.txt", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(fs_peek(s), 'x');
  EXPECT_EQ(fs_peek(s), 'x');
  // The peek has already taken 'x' from the source, so pos counts it; the fs_getc below hands it
  // over without moving pos.
  EXPECT_EQ(s->pos, 1);
  EXPECT_EQ(fs_getc(s), 'x');
  EXPECT_EQ(s->pos, 1);
  EXPECT_EQ(fs_peek(s), 'y');
  char buf[8];
  EXPECT_EQ(fs_read(s, buf, 8), 1);  // the pushback counts
  EXPECT_EQ(buf[0], 'y');
  EXPECT_EQ(fs_peek(s), -1);
  fs_close(s);
}

TEST_F(FilesTest, GetsLikeFgets) {
  write_file(data + "l.txt", "one\ntwo\nlast");
  Stream *s = fs_open("@l.txt", "rb");
  char buf[16];
  std::vector<std::string> lines;
  while (fs_gets(s, buf, sizeof buf)) lines.push_back(buf);
  EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n", "last"}));
  fs_close(s);
  s = fs_open("@l.txt", "rb");
  // Room for two characters and the terminator, so "one\n" arrives as "on" and then "e\n".
  EXPECT_EQ(fs_gets(s, buf, 3), buf);
  EXPECT_STREQ(buf, "on");
  EXPECT_EQ(fs_gets(s, buf, 3), buf);
  EXPECT_STREQ(buf, "e\n");
  fs_close(s);
}

TEST_F(FilesTest, WritersCreateParentsAndPassThrough) {
  std::string p = root + "/a//b/c/out.raw";
  Stream *s = fs_open(p.c_str(), "wb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(fs_putc(s, 'A'), 1);
  EXPECT_EQ(fs_write(s, "BCD", 3), 3);
  EXPECT_GE(fs_puts(s, "E"), 0);
  EXPECT_EQ(fs_printf(s, "%d|%s", 42, "x"), 4);
  EXPECT_EQ(fs_flush(s), 0);
  fs_close(s);
  EXPECT_EQ(test_file_bytes_or_missing(root + "/a/b/c/out.raw"), "ABCDE42|x");
}

TEST_F(FilesTest, CloseInKeepsRecord) {
  write_file(data + "f.txt", "q");
  Stream s;
  ASSERT_EQ(fs_open_in(&s, "@f.txt", "rb"), 1);
  // The record belongs to the test, so it can still be read after the close.
  EXPECT_EQ(fs_close_in(&s), 0);
  EXPECT_EQ(s.file, nullptr);
  EXPECT_EQ(fs_open_in(&s, "@missing.txt", "rb"), 0);
}

// "~" modes keep numbered copies of what they replace.
TEST_F(FilesTest, TildeModeMakesNextBackup) {
  std::string p = root + "/settings";
  write_file(p, "old contents");
  // Number 1 is taken, so the old contents must go to number 2 and leave this one alone.
  write_file(p + ".~1~", "first backup");
  Stream *s = fs_open(p.c_str(), "~wb");
  ASSERT_NE(s, nullptr);
  fs_puts(s, "new");
  fs_close(s);
  EXPECT_EQ(test_file_bytes_or_missing(p), "new");
  EXPECT_EQ(test_file_bytes_or_missing(p + ".~1~"), "first backup");
  EXPECT_EQ(test_file_bytes_or_missing(p + ".~2~"), "old contents");
  // No file yet: no backup.
  s = fs_open((root + "/fresh").c_str(), "~wb");
  ASSERT_NE(s, nullptr);
  fs_close(s);
  EXPECT_FALSE(file_exists(root + "/fresh.~1~"));
  // A large file is copied whole.
  std::string big(200000, 0);
  // A period of 251 does not line up with power-of-two blocks, so a block lost or repeated in the
  // copy would show.
  for (size_t i = 0; i < big.size(); i++) big[i] = (char)(i % 251);
  write_file(p, big);
  // Backup 3 holds the file as it was before the append, without the "+".
  s = fs_open(p.c_str(), "~ab");
  fs_puts(s, "+");
  fs_close(s);
  EXPECT_EQ(test_file_bytes_or_missing(p + ".~3~"), big);
  EXPECT_EQ(test_file_bytes_or_missing(p), big + "+");
}

TEST_F(FilesTest, TooLongPathFailsRatherThanCuts) {
  std::string p = root + "/" + std::string(1100, 'p');
  EXPECT_EQ(fs_open(p.c_str(), "wb"), nullptr);
  std::string at = "@" + std::string(600, 'q');
  EXPECT_EQ(fs_open(at.c_str(), "wb"), nullptr);
}

TEST(MemoryStream, ReadsAndSeeks) {
  Stream s;
  fs_open_memory(&s, "abcdef", 6);
  EXPECT_EQ(fs_getc(&s), 'a');
  EXPECT_EQ(fs_seek(&s, 4), 1);
  EXPECT_EQ(drain_read(&s, 3), "ef");
  // An offset equal to the length is refused, as it is for archive members.
  EXPECT_EQ(fs_seek(&s, 6), 0);
}
