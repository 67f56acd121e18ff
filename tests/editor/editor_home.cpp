// Every test of the editor program starts with a throw-away home folder in the build
// tree, set before any test opens a file: the folder list is settled by the first open,
// and an editor test that saves must never write into the player's own home folder.
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

static int editor_home_set(void) {
  std::string base = std::string(VL_BINARY_DIR) + "/test_tmp";
  mkdir(base.c_str(), 0777);
  std::string tmpl = base + "/editor_XXXXXX";
  if (mkdtemp(&tmpl[0])) setenv("XDG_DATA_HOME", tmpl.c_str(), 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  return 1;
}

static const int editor_home_ready = editor_home_set();
