// Screenshots, capture outputs and the choice lists built at start-up.
#ifndef SHELL_CAPTURE_H
#define SHELL_CAPTURE_H

void screenshot_save(void);
void video_modes_build(void);
// Rebuilds one texture-variant choice list from the data files with that prefix.
void skin_list_build(const char *prefix, int which);
// Writes one frame of the video capture to standard output.
void video_capture_frame(int width, int height);

#endif
