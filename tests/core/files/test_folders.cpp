// Data folders, renames, the home folder opener and the start-up data check.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "core/util/digest.h"
#include "files_fixture.h"
#include "test_files.h"

TEST_F(FilesTest, FolderListHomeThenVlHome) {
  EXPECT_EQ(std::string(fs_data_dir(0)), home);
  EXPECT_EQ(std::string(fs_data_dir(1)), data);
  EXPECT_EQ(fs_data_dir(2), nullptr);
  EXPECT_EQ(fs_data_dir(-1), nullptr);
  EXPECT_EQ(std::string(fs_home_folder()), home);
}

TEST_F(FilesTest, VlHomeGetsOneSlash) {
  setenv("VL_HOME", (root + "/data//").c_str(), 1);
  fs_reset();
  EXPECT_EQ(std::string(fs_data_dir(1)), data);
}

TEST_F(FilesTest, ProgramFolderWithoutVlHome) {
  unsetenv("VL_HOME");
  fs_reset();
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  *strrchr(exe, '/') = 0;
  EXPECT_EQ(std::string(fs_data_dir(1)), std::string(exe) + "/");
  // An empty VL_HOME counts as unset rather than making "/" the data folder.
  setenv("VL_HOME", "", 1);
  fs_reset();
  EXPECT_EQ(std::string(fs_data_dir(1)), std::string(exe) + "/");
}

TEST_F(FilesTest, HomeFallsBackToLocalShare) {
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", (root + "/user").c_str(), 1);
  fs_reset();
  EXPECT_EQ(std::string(fs_data_dir(0)), root + "/user/.local/share/Vorlane/");
  setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: ignored
  fs_reset();
  EXPECT_EQ(std::string(fs_data_dir(0)), root + "/user/.local/share/Vorlane/");
}

TEST(PathJoin, SlashesCollapsed) {
  struct { const char *a, *b, *want; } cases[] = {
      {"a/", "/b", "a/b"}, {"a\\\\b\\", "c", "a/b/c"}, {"", "", ""},
      {"//x//", "//y", "/x/y"}, {"a", "b", "ab"},
  };
  for (auto &c : cases) {
    char *r = path_join(c.a, c.b);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, c.want);
    free(r);
  }
  EXPECT_EQ(path_join(nullptr, "x"), nullptr);
  EXPECT_EQ(path_join("x", nullptr), nullptr);
}

TEST_F(FilesTest, RenameInsideHomeAndNeverReplaces) {
  write_file(home + "demos/default.vldemo", "new");
  write_file(home + "demos/old.vldemo", "old");
  EXPECT_EQ(fs_rename("@demos/default.vldemo", "@demos/race1.vldemo"), 1);
  EXPECT_EQ(test_file_bytes_or_missing(home + "demos/race1.vldemo"), "new");
  EXPECT_FALSE(file_exists(home + "demos/default.vldemo"));
  // The target exists: the rename fails and both files stay as they were.
  EXPECT_EQ(fs_rename("@demos/race1.vldemo", "@demos/old.vldemo"), 0);
  EXPECT_EQ(test_file_bytes_or_missing(home + "demos/old.vldemo"), "old");
  EXPECT_EQ(test_file_bytes_or_missing(home + "demos/race1.vldemo"), "new");
  // Real paths are taken as they are.
  EXPECT_EQ(fs_rename((home + "demos/race1.vldemo").c_str(), (root + "/moved").c_str()), 1);
  EXPECT_EQ(test_file_bytes_or_missing(root + "/moved"), "new");
}

TEST_F(FilesTest, RenameRefusesEscapingNames) {
  write_file(home + "demos/a.vldemo", "x");
  EXPECT_EQ(fs_rename("@demos/a.vldemo", "@../escaped"), 0);
  EXPECT_EQ(fs_rename("@demos/a.vldemo", "@demos/../../escaped"), 0);
  EXPECT_EQ(fs_rename("@demos/a.vldemo", "@/tmp/escaped"), 0);
  EXPECT_EQ(fs_rename("@../Vorlane/demos/a.vldemo", "@b"), 0);
  EXPECT_TRUE(file_exists(home + "demos/a.vldemo"));
  EXPECT_FALSE(file_exists(home_base + "/escaped"));
  // A long name is refused rather than cut to a different one.
  std::string longname = "@" + std::string(600, 'n');
  EXPECT_EQ(fs_rename("@demos/a.vldemo", longname.c_str()), 0);
  EXPECT_TRUE(file_exists(home + "demos/a.vldemo"));
}

TEST(NameSafe, Table) {
  struct { const char *name; int safe; } cases[] = {
      {"tracks/a/terrain.hf", 1}, {"a..b", 1}, {"..a/b", 1}, {".../x", 1}, {"x/.", 1},
      {"..", 0}, {"../x", 0}, {"x/../y", 0}, {"x/..", 0}, {"/etc/passwd", 0}, {"\\x", 0},
      {"x\\..\\y", 0},
  };
  for (auto &c : cases) EXPECT_EQ(fs_name_safe(c.name), c.safe) << c.name;
}

// A fake xdg-open records its arguments: the home path reaches it as one argument,
// with no shell to interpret it.
TEST_F(FilesTest, OpenHomeFolderUsesArgumentVector) {
  std::string odd = root + "/x y;$(touch INJECTED)'\"";
  setenv("XDG_DATA_HOME", odd.c_str(), 1);
  fs_reset();
  std::string bin = root + "/bin";
  std::string out = root + "/args.txt";
  write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + out + ".tmp'\nmv '" +
                                    out + ".tmp' '" + out + "'\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);
  fs_open_home_folder();
  for (int i = 0; i < 500 && !file_exists(out); i++) usleep(10000);
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(test_file_bytes_or_missing(out), "1|" + odd + "/Vorlane|");
  struct stat st;
  EXPECT_EQ(stat((odd + "/Vorlane").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(file_exists("INJECTED"));
  EXPECT_FALSE(file_exists(root + "/INJECTED"));
}

static std::string hex(const uint8_t d[20]) {
  char buf[41];
  for (int i = 0; i < 20; i++) snprintf(buf + 2 * i, 3, "%02x", d[i]);
  return buf;
}

// Digest of the first MiB only: a change before it fails the check, after it passes.
TEST_F(FilesTest, DataCheckDigestsFirstMiB) {
  std::string pack(1048576 + 5000, 0);
  for (size_t i = 0; i < pack.size(); i++) pack[i] = (char)(i * 7 + (i >> 11));
  write_file(data + "zzzz.saf", pack);
  std::string want = hex([&] {
    static Ripemd160Context c;
    rmd160_init(&c);
    rmd160_update(&c, pack.data(), 1048576);
    return rmd160_final(&c)->digest;
  }());
  uint8_t d[20];
  ASSERT_EQ(fs_data_digest(data.c_str(), d), 1);
  EXPECT_EQ(hex(d), want);
  EXPECT_EQ(fs_find_data_expect(want.c_str()), 1);
  EXPECT_TRUE(file_exists(home));  // made by the check

  std::string after = pack;
  after[1048576 + 10] ^= 1;
  write_file(data + "zzzz.saf", after);
  EXPECT_EQ(fs_find_data_expect(want.c_str()), 1);

  std::string before = pack;
  before[1048575] ^= 1;
  write_file(data + "zzzz.saf", before);
  EXPECT_EQ(fs_find_data_expect(want.c_str()), 0);

  unlink((data + "zzzz.saf").c_str());
  EXPECT_EQ(fs_find_data_expect(want.c_str()), 0);
  EXPECT_EQ(fs_data_digest(data.c_str(), d), 0);
}

// A short file is digested whole; the home folder's copy counts as well.
TEST_F(FilesTest, DataCheckShortFileInHome) {
  write_file(home + "zzzz.saf", "abc");
  EXPECT_EQ(fs_find_data_expect("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"), 1);
  EXPECT_EQ(fs_find_data_expect("8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"), 1);
  EXPECT_EQ(fs_find_data_expect("0000000000000000000000000000000000000000"), 0);
  // The check opens the archive as a plain file: the table is still built at the first
  // open, so a file that start-up writes before then is listed.
  write_file(data + "written-after-check.txt", "x");
  bool listed = false;
  for (const char *const *p = fs_list_files(); *p; p++) listed |= !strcmp(*p, "written-after-check.txt");
  EXPECT_TRUE(listed);
}
