// Stand-in: screenshots and capture outputs.
#include "shell/capture.h"
void screenshot_save(void) {}
void video_capture_frame(int, int) {}
