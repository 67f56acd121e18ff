// Stand-in: screenshots, capture outputs and choice lists.
#include "shell/capture.h"
void screenshot_save(void) {}
void video_modes_build(void) {}
int video_mode_size(int, int *width, int *height) {
  *width = *height = 0;
  return 0;
}
void skin_list_build(const char *, int) {}
void video_capture_frame(int, int) {}
