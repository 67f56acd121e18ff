// The starter data pack: rebuilt into a fresh folder it reproduces the build's pack byte for
// byte, its "zzzz.saf" has the digest the game expects, the game's own data check accepts the
// folder, every PNG passes pngcheck and the HUD pictures load through the game's readers.
#include <ftw.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/image/image.h"
#include "core/util/digest.h"
#include "tests/core/image/image_test_util.h"
#include "test_files.h"

using namespace imgtest;

namespace {

// Runs argv with extra environment entries; the exit status, or -1.
int run(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    for (const std::string &e : env) putenv(strdup(e.c_str()));
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::vector<std::string> found_pngs;
int collect_png(const char *path, const struct stat *, int type, struct FTW *) {
  size_t n = strlen(path);
  if (type == FTW_F && n > 4 && !strcmp(path + n - 4, ".png")) found_pngs.push_back(path);
  return 0;
}

std::string hex(const uint8_t d[20]) {
  char out[41];
  for (int i = 0; i < 20; i++) snprintf(out + 2 * i, 3, "%02x", d[i]);
  return out;
}

}  // namespace

TEST(DataPack, RebuildMatchesTheExpectedDigest) {
  TempDir tmp;
  std::string pack = tmp.file("game");
  ASSERT_EQ(run({std::string(VL_BINARY_DIR) + "/tools/vl_packer", pack}), 0);

  // Byte for byte the pack the build wrote beside the game.
  std::string saf = test_file_bytes(pack + "/zzzz.saf");
  ASSERT_FALSE(saf.empty());
  EXPECT_TRUE(saf == test_file_bytes(std::string(VL_GAME_DIR) + "/zzzz.saf"))
      << "the pack builder is not deterministic";

  uint8_t digest[20];
  ASSERT_TRUE(fs_data_digest((pack + "/").c_str(), digest));
  EXPECT_TRUE(digest_hex_equal(VORLANE_DATA_DIGEST, digest))
      << "zzzz.saf changed: a new data release needs -DVORLANE_DATA_DIGEST=" << hex(digest)
      << " (and the default in CMakeLists.txt); built with " << VORLANE_DATA_DIGEST;
  // An independent digest of the same bytes.
  std::string cmd = "head -c 1048576 '" + pack + "/zzzz.saf' | openssl dgst -ripemd160 -r > '" +
                    tmp.file("dgst") + "'";
  ASSERT_EQ(run({"sh", "-c", cmd}), 0);
  EXPECT_EQ(test_file_bytes(tmp.file("dgst")).substr(0, 40), hex(digest));

  // The archive holds no compressor output: its members are all raw formats.
  EXPECT_EQ(saf.find("\x89PNG"), std::string::npos);
  EXPECT_EQ(saf.find("\x1f\x8b\x08"), std::string::npos);

  found_pngs.clear();
  nftw(pack.c_str(), collect_png, 16, FTW_PHYS);
  for (const char *hud : {"/tach.png", "/shifter.png", "/pitboard.png"})
    EXPECT_NE(std::find(found_pngs.begin(), found_pngs.end(), pack + hud), found_pngs.end()) << hud;
  for (const std::string &png : found_pngs) EXPECT_EQ(run({"pngcheck", "-q", png}), 0) << png;
  // The fonts (rasterised at build time) and the animated flag are rebuilt byte for byte too.
  for (const char *f : {"/font.png", "/numbers.png", "/numbers-condensed.png", "/textures/flag.seq",
                        "/textures/flag-frame3.png"}) {
    std::string rebuilt = test_file_bytes(pack + f);
    EXPECT_FALSE(rebuilt.empty()) << f;
    EXPECT_TRUE(rebuilt == test_file_bytes(std::string(VL_GAME_DIR) + f)) << f << " is not deterministic";
  }

  // The game's own start-up check, in a process of its own (the data folders are kept per run).
  std::string home = tmp.file("home");
  mkdir(home.c_str(), 0777);
  EXPECT_EQ(run({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                 "--gtest_filter=DataPackChild.*"},
                {"VL_PACK_CHILD=1", "VL_HOME=" + pack, "XDG_DATA_HOME=" + home, "VL_NO_DIALOGS=1",
                 "WEXO_LOGFILE=" + tmp.file("log.txt")}),
            0);
}

// Runs only inside the child process above (disabled, so never on its own).
TEST(DataPackChild, DISABLED_GameAcceptsThePack) {
  if (!getenv("VL_PACK_CHILD")) GTEST_SKIP() << "run by DataPack.RebuildMatchesTheExpectedDigest";
  ASSERT_TRUE(fs_find_data()) << "the game refuses the pack";
  struct Hud {
    const char *name;
    int w, h, channels;
  } huds[] = {{"@tach.png", 256, 256, 4}, {"@shifter.png", 256, 256, 4},
              {"@pitboard.png", 256, 256, 4}};
  for (const Hud &hud : huds) {
    uint8_t *px;
    int w, h, ch;
    ASSERT_TRUE(pngio_read_texture(hud.name, &px, &w, &h, &ch)) << hud.name;
    EXPECT_EQ(w, hud.w);
    EXPECT_EQ(h, hud.h);
    EXPECT_EQ(ch, hud.channels);
    free(px);
  }
  // The title comes out of the archive.
  Stream *s = fs_open("@title.ppm", "rb");
  ASSERT_NE(s, nullptr);
  uint8_t *px;
  int w, h;
  ASSERT_TRUE(img_read_rgb_file(s, &px, &w, &h));
  fs_close(s);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 512);
  free(px);
}
