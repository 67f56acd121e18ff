#include "shell/shell.h"
int shell_main(int, char **) { return 0; }
