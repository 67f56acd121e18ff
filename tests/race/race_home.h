// The data folders of the race tests: the built game folder for data and one fresh
// home folder for the whole program (the folder list is settled by the first file
// opened, so every test of the program shares it).
#ifndef TESTS_RACE_HOME_H
#define TESTS_RACE_HOME_H

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

inline std::string race_test_home_made;
inline pid_t race_test_home_owner;

// Removed when the program ends; a forked child (a death test) leaves it to its parent.
inline void race_test_home_remove() {
  if (getpid() != race_test_home_owner || race_test_home_made.empty()) return;
  if (system(("rm -rf '" + race_test_home_made + "'").c_str()) != 0) return;
}

inline const std::string &race_test_home() {
  static std::string home;
  if (home.empty()) {
    std::string base = std::string(VL_BINARY_DIR) + "/test_tmp";
    mkdir(base.c_str(), 0777);
    std::string tmpl = base + "/race_XXXXXX";
    const char *made = mkdtemp(&tmpl[0]);
    home = made ? made : base;
    if (made) {
      race_test_home_made = home;
      race_test_home_owner = getpid();
      atexit(race_test_home_remove);
    }
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("VL_HOME", VL_GAME_DIR, 1);
    setenv("VL_NO_DIALOGS", "1", 1);
  }
  return home;
}

// The game's own home folder inside it ("<home>/Vorlane/").
inline std::string race_test_game_home() { return race_test_home() + "/Vorlane/"; }

#endif
