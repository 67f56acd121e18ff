// The vorlane executable: start-up, the main loop and shut-down live in the shell library.
#include "shell/shell.h"

int main(int argc, char **argv) { return shell_main(argc, argv); }
