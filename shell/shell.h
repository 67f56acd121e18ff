// The game shell: start-up, command line, main loop and shut-down.
#ifndef SHELL_H
#define SHELL_H

// Runs the whole program; returns the exit code.
int shell_main(int argc, char **argv);

#endif
