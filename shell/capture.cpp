// Screenshots and the video capture stream.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/files.h"
#include "core/image/image.h"
#include "core/util/console.h"
#include "shell/capture.h"
#include "shell/capture_local.h"

static int screenshot_counter;

int screenshot_number(const char *const *names, int *counter) {
  if (*counter > 0) return (*counter)++;
  int m = *counter;
  for (const char *const *n = names; n && *n; n++) {
    // The number counts even when the rest of the name differs (".png" as well as ".ppm").
    if (strncmp(*n, "screenshot", 10) != 0) continue;
    long v = 0;
    const char *p = *n + 10;
    if (!isdigit((unsigned char)*p)) continue;
    while (isdigit((unsigned char)*p) && v < 100000000) v = v * 10 + (*p++ - '0');
    if (v < 100000000 && v > m) m = (int)v;
  }
  *counter = m + 2;
  return m + 1;
}

// Writes the PNG to a temporary name beside the final one and renames it, so a failed
// write never leaves a half file under the final name.
int screenshot_write(const char *name, const uint8_t *pixels, int w, int h) {
  const char *dir = fs_home_folder();
  if (!dir) dir = fs_data_dir(0);
  if (!dir || !name) return 0;
  char *path = path_join(dir, name[0] == '@' ? name + 1 : name);
  if (!path) return 0;
  char tmp[4200];
  int ok = snprintf(tmp, sizeof tmp, "%s.tmp", path) < (int)sizeof tmp;
  struct stat st;
  // An existing screenshot is never replaced.
  if (ok && (lstat(path, &st) == 0 || lstat(tmp, &st) == 0)) ok = 0;
  if (ok) {
    ok = pngio_write_rgb(tmp, pixels, w, h);
    if (ok) ok = rename(tmp, path) == 0;
    if (!ok) unlink(tmp);
  }
  free(path);
  return ok;
}

void screenshot_save(void) {
  int number = screenshot_number(fs_list_files(), &screenshot_counter);
  char name[64], message[96];
  snprintf(name, sizeof name, "@screenshot%03d.png", number);
  int w = 0, h = 0;
  uint8_t *pixels = capture_read_pixels(&w, &h);
  int ok = pixels && screenshot_write(name, pixels, w, h);
  free(pixels);
  if (ok)
    snprintf(message, sizeof message, "Saved \"%s\"", name + 1);
  else
    snprintf(message, sizeof message, "Can't save %s", name + 1);
  con_print(message);
}

int ppm_frame_write(FILE *out, const uint8_t *pixels, int w, int h) {
  if (fprintf(out, "P6\n%d %d\n255\n", w, h) < 0) return 0;
  size_t row = (size_t)w * 3;
  // GL rows run bottom-up; the image runs top-down.
  for (int y = h - 1; y >= 0; y--)
    if (fwrite(pixels + (size_t)y * row, 1, row, out) != row) return 0;
  return 1;
}

void video_capture_frame(int width, int height) {
  (void)width;
  (void)height;
  int w = 0, h = 0;
  uint8_t *pixels = capture_read_pixels(&w, &h);
  if (!pixels) return;  // frame skipped
  ppm_frame_write(stdout, pixels, w, h);
  free(pixels);
}
