// Every test of the editor program starts with a throw-away home folder in the build
// tree, set before any test opens a file: the folder list is settled by the first open,
// and an editor test that saves must never write into the player's own home folder.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

static std::string editor_home;
static pid_t editor_home_owner;

// Removed when the program ends; a forked child (a death test) leaves it to its parent.
static void editor_home_remove(void) {
  if (getpid() != editor_home_owner || editor_home.empty()) return;
  if (system(("rm -rf '" + editor_home + "'").c_str()) != 0) return;
}

static int editor_home_set(void) {
  std::string base = std::string(VL_BINARY_DIR) + "/test_tmp";
  mkdir(base.c_str(), 0777);
  std::string tmpl = base + "/editor_XXXXXX";
  if (mkdtemp(&tmpl[0])) {
    setenv("XDG_DATA_HOME", tmpl.c_str(), 1);
    editor_home = tmpl;
    editor_home_owner = getpid();
    atexit(editor_home_remove);
  }
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  return 1;
}

static const int editor_home_ready = editor_home_set();
