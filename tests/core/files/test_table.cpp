// The file table: loose files, ".saf" archives, priorities and "@" resolution.
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files_fixture.h"
#include "test_files.h"

static const FileEntry *row_named(const char *name, int priority = -1) {
  int n;
  const FileEntry *r = fs_table_rows(&n);
  for (int i = 0; i < n; i++)
    if (!strcmp(r[i].name, name) && (priority < 0 || r[i].priority == priority)) return &r[i];
  return nullptr;
}

static std::vector<std::string> listed() {
  std::vector<std::string> out;
  for (const char *const *p = fs_list_files(); *p; p++) out.push_back(*p);
  return out;
}

static std::string read_name(const char *name) {
  Stream *s = fs_open(name, "rb");
  if (!s) return "<none>";
  std::string r = drain_getc(s);
  fs_close(s);
  return r;
}

TEST_F(FilesTest, ArchiveOffsetsFollowHeader) {
  write_file(data + "pack.saf", "12 a/b.txt\n3 c.txt\n-\nhello world!xyz");
  const FileEntry *ab = row_named("a/b.txt"), *c = row_named("c.txt");
  ASSERT_NE(ab, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ab->offset, 21);
  EXPECT_EQ(ab->size, 12);
  EXPECT_EQ(c->offset, 33);
  EXPECT_EQ(c->size, 3);
  EXPECT_EQ(ab->priority, 2);  // two data folders, first archive
  EXPECT_EQ(std::string(ab->path), data + "pack.saf");
  EXPECT_EQ(read_name("@a/b.txt"), "hello world!");
  EXPECT_EQ(read_name("@c.txt"), "xyz");
  // The archive stays in the table as an ordinary file.
  ASSERT_NE(row_named("pack.saf"), nullptr);
  EXPECT_EQ(row_named("pack.saf")->priority, 1);
}

// Header lines: leading blanks and a "+" before the count, then exactly one separator
// of any kind; the name is the rest of the line.
TEST_F(FilesTest, ArchiveHeaderLineGrammar) {
  write_file(data + "p.saf", "  1\ttab.txt\n+1 plus.txt\n1_under.txt\n1  two blanks\n-\nTPUB");
  struct { const char *name; int offset; } want[] = {
      {"tab.txt", 52}, {"plus.txt", 53}, {"under.txt", 54}, {" two blanks", 55}};
  for (auto &w : want) {
    const FileEntry *r = row_named(w.name);
    ASSERT_NE(r, nullptr) << w.name;
    EXPECT_EQ(r->offset, w.offset) << w.name;
    EXPECT_EQ(r->size, 1) << w.name;
  }
  EXPECT_EQ(read_name("@under.txt"), "U");
}

TEST_F(FilesTest, NameRunsOfSlashesCollapsed) {
  write_file(data + "p.saf", "2 x//y///z\n-\nok");
  EXPECT_NE(row_named("x/y/z"), nullptr);
}

// Damaged headers contribute nothing, but still use up their priority number.
TEST_F(FilesTest, DamagedArchivesDropped) {
  const char *bad[] = {
      "3 m.txt\nabc",                     // no "-" line
      "3 m.txt\nnot a number\n-\nabc",    // other text
      "-3 m.txt\n-\nabc",                 // negative size (would read wild)
      "30 m.txt\n-\nabc",                 // runs past the archive's end
      "99999999999 m.txt\n-\nabc",        // does not fit 32 bits
  };
  for (const char *h : bad) {
    fs_reset();
    run("rm -rf '" + data + "'");
    write_file(data + "a.saf", h);
    write_file(data + "b.saf", "3 n.txt\n-\nxyz");
    SCOPED_TRACE(h);
    EXPECT_EQ(row_named("m.txt"), nullptr);
    ASSERT_NE(row_named("n.txt"), nullptr);
    EXPECT_EQ(row_named("n.txt")->priority, 3);
    EXPECT_EQ(read_name("@n.txt"), "xyz");
  }
}

TEST_F(FilesTest, OverlongHeaderLineDropsArchive) {
  write_file(data + "a.saf", "1 " + std::string(1100, 'x') + "\n-\nq");
  write_file(data + "b.saf", "1 " + std::string(1020, 'y') + "\n-\nq");  // 1023 bytes: fine
  EXPECT_EQ(row_named((std::string(1100, 'x')).c_str()), nullptr);
  EXPECT_NE(row_named((std::string(1020, 'y')).c_str()), nullptr);
}

TEST_F(FilesTest, HomeCopyWinsAndIsListedOnce) {
  write_file(home + "x.txt", "home");
  write_file(data + "x.txt", "data");
  write_file(data + "p.saf", "4 x.txt\n-\narch");
  EXPECT_EQ(read_name("@x.txt"), "home");
  auto names = listed();
  EXPECT_EQ(std::count(names.begin(), names.end(), "x.txt"), 1);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Without the loose copies the archive member is used.
  unlink((home + "x.txt").c_str());
  unlink((data + "x.txt").c_str());
  fs_reset();
  EXPECT_EQ(read_name("@x.txt"), "arch");
}

TEST_F(FilesTest, CaseIgnoredInTable) {
  write_file(data + "p.saf", "5 textures/x.png\n-\nimage");
  EXPECT_EQ(read_name("@Textures/X.PNG"), "image");
}

TEST_F(FilesTest, GzipRowFoundAfterPlainRow) {
  write_file(root + "/m.kq", "KQ1 inflated\n");
  ASSERT_EQ(run("gzip -n -c '" + root + "/m.kq' > '" + root + "/m.kq.gz'"), 0);
  std::string gz = test_file_bytes_or_missing(root + "/m.kq.gz");
  write_file(data + "p.saf", std::to_string(gz.size()) + " models/a.kq.gz\n-\n" + gz + "trailing");
  EXPECT_EQ(read_name("@MODELS/A.KQ"), "KQ1 inflated\n");
  // A plain row of the same name comes first in the table.
  write_file(data + "q.saf", "5 models/a.kq\n-\nplain");
  fs_reset();
  EXPECT_EQ(read_name("@models/a.kq"), "plain");
}

TEST_F(FilesTest, LooseGzipInFolderFoundByPlainName) {
  write_file(root + "/t", "terrain data");
  ASSERT_EQ(run("gzip -c '" + root + "/t' > '" + data + "terrain.hf.gz'"), 0);
  Stream *s = fs_open("@terrain.hf", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->gzip, 1);
  EXPECT_EQ(drain_getc(s), "terrain data");
  fs_close(s);
}

TEST_F(FilesTest, NestedFoldersAndSymlinkLoop) {
  write_file(data + "tracks/mx1/terrain.hf", "t");
  ASSERT_EQ(symlink("..", (data + "tracks/mx1/up").c_str()), 0);  // a loop
  ASSERT_EQ(symlink((data + "tracks").c_str(), (data + "again").c_str()), 0);
  auto names = listed();
  // The real folder is scanned once, under the first path that reaches it.
  int found = 0;
  for (const std::string &n : names) found += n == "tracks/mx1/terrain.hf" || n == "again/mx1/terrain.hf";
  EXPECT_EQ(found, 1);
  EXPECT_EQ(names.size(), 1u);
}

TEST_F(FilesTest, WritesGoHomeWithFoldersMadeNeverEscape) {
  Stream *s = fs_open("@demos/new/last.vldemo", "wb");
  ASSERT_NE(s, nullptr);
  EXPECT_GE(fs_puts(s, "demo"), 0);
  fs_close(s);
  EXPECT_EQ(test_file_bytes_or_missing(home + "demos/new/last.vldemo"), "demo");
  EXPECT_EQ(fs_open("@../escape.txt", "wb"), nullptr);
  EXPECT_EQ(fs_open("@tracks/../../escape.txt", "wb"), nullptr);
  EXPECT_EQ(fs_open("@/tmp/escape.txt", "wb"), nullptr);
  EXPECT_FALSE(file_exists(home_base + "/escape.txt"));
  EXPECT_EQ(fs_open("@../Vorlane/demos/new/last.vldemo", "rb"), nullptr);
}

// Writes never go into an archive, even when the name is only there.
TEST_F(FilesTest, WriteNeverUsesTable) {
  write_file(data + "p.saf", "3 only.txt\n-\nabc");
  chmod(home_base.c_str(), 0555);
  chmod(data.c_str(), 0555);
  Stream *s = fs_open("@only.txt", "wb");
  chmod(home_base.c_str(), 0777);
  chmod(data.c_str(), 0777);
  if (geteuid() == 0) GTEST_SKIP() << "root ignores permissions";
  EXPECT_EQ(s, nullptr);
  if (s) fs_close(s);
}

TEST_F(FilesTest, FolderIsNotAFile) {
  mkdir((data + "tracks").c_str(), 0777);
  EXPECT_EQ(fs_open("@tracks", "rb"), nullptr);
  EXPECT_EQ(fs_open((data + "tracks").c_str(), "rb"), nullptr);
}

// Links that fan out (every folder holds two links to the next) reach 2^24 paths; each
// real folder is scanned once, so every real file is listed once.
TEST_F(FilesTest, SymlinkFanOutScansEachFolderOnce) {
  const int levels = 24;
  std::string deep = root + "/deep/";
  mkdir(deep.c_str(), 0777);
  for (int i = 0; i <= levels; i++) {
    std::string d = (i == 0 ? data : deep) + "d" + std::to_string(i);
    mkdir(d.c_str(), 0777);
    write_file(d + "/f" + std::to_string(i), "x");
    if (i < levels) {
      std::string next = deep + "d" + std::to_string(i + 1);
      ASSERT_EQ(symlink(next.c_str(), (d + "/a").c_str()), 0);
      ASSERT_EQ(symlink(next.c_str(), (d + "/b").c_str()), 0);
    }
  }
  // A second route into the middle of the chain changes nothing.
  ASSERT_EQ(symlink((deep + "d12").c_str(), (data + "mid").c_str()), 0);
  int n = 0;
  const FileEntry *r = fs_table_rows(&n);
  std::vector<int> seen(levels + 1, 0);
  for (int i = 0; i < n; i++) {
    const char *base = strrchr(r[i].name, '/');
    ASSERT_NE(base, nullptr) << r[i].name;
    ASSERT_EQ(base[1], 'f') << r[i].name;
    seen[atoi(base + 2)]++;
  }
  for (int i = 0; i <= levels; i++) EXPECT_EQ(seen[i], 1) << "f" << i;
  EXPECT_EQ(n, levels + 1);
}

// A link to the whole system stops at the table's bounds.
TEST_F(FilesTest, LinkToRootStopsAtTheBounds) {
  int files = fs_table_max_files, folders = fs_table_max_folders;
  fs_table_max_files = 300;
  fs_table_max_folders = 40;
  ASSERT_EQ(symlink("/", (data + "everything").c_str()), 0);
  int n = 0;
  fs_table_rows(&n);
  EXPECT_LE(n, 300);
  fs_reset();
  // The file bound is exact: 30 files, 10 listed.
  run("rm -f '" + data + "everything'");
  for (int i = 0; i < 30; i++) write_file(data + "many/" + std::to_string(i), "x");
  fs_table_max_files = 10;
  fs_table_rows(&n);
  EXPECT_EQ(n, 10);
  fs_table_max_files = files;
  fs_table_max_folders = folders;
}

// Only regular files are opened for reading: a FIFO would block the open until a
// writer came, a device would give endless data. Run in a child that an alarm ends,
// so a blocking open fails the test instead of hanging it.
TEST_F(FilesTest, FifosAndDevicesAreNotRead) {
  ASSERT_EQ(mkfifo((data + "config").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", (data + "zero.saf").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (data + "zero.txt").c_str()), 0);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(5);
    int bad = 0;
    Stream s;
    if (fs_open_in(&s, "@config", "rb")) bad |= 1;
    if (fs_open_in(&s, (data + "config").c_str(), "rb")) bad |= 2;
    if (fs_open_in(&s, "@zero.txt", "rb")) bad |= 4;
    if (fs_open_in(&s, "/dev/zero", "rb")) bad |= 8;
    for (const char *const *p = fs_list_files(); *p; p++)
      if (!strcmp(*p, "config") || !strncmp(*p, "zero", 4)) bad |= 16;
    _exit(bad);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the open blocked";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
