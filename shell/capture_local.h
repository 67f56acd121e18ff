// Screenshot and video capture helpers.
#ifndef SHELL_CAPTURE_LOCAL_H
#define SHELL_CAPTURE_LOCAL_H

#include <stdint.h>
#include <stdio.h>

// The next screenshot number from the data file names (first call of the run, counter
// 0 or less) or from the counter, which moves on.
int screenshot_number(const char *const *names, int *counter);
// Writes the bottom-up RGB pixels as the PNG name ("@" names in the home folder); 1, or 0
// with no file of that name left behind.
int screenshot_write(const char *name, const uint8_t *pixels, int w, int h);
// One binary PPM frame of bottom-up RGB pixels, top row first; 1 when fully written.
int ppm_frame_write(FILE *out, const uint8_t *pixels, int w, int h);
// The window's pixels (w x h x 3, rows bottom-up) as a heap buffer, or null without a GL
// context, a window size or memory.
uint8_t *capture_read_pixels(int *w, int *h);

#endif
