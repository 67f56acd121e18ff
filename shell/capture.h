// Screenshots, capture outputs and the choice lists built at start-up.
#ifndef SHELL_CAPTURE_H
#define SHELL_CAPTURE_H

void screenshot_save(void);
// Fills the "Video Mode" options from the display modes.
void video_modes_build(void);
// Size of a "Video Mode" entry; 0 when the index has none (0 x 0 = the current mode).
int video_mode_size(int index, int *width, int *height);
// Rebuilds one texture-variant choice list from the data files with that prefix
// (which: 0 riding gear, 1 helmet, 2 bike graphics, 3 wheel graphics).
void skin_list_build(const char *prefix, int which);
// The texture of a texture-variant option: "@" + its data file name, interned; null
// for option 0 ("default": the model's own texture) and for an index out of range.
const char *skin_path(int which, int index);
// Writes one frame of the video capture to standard output.
void video_capture_frame(int width, int height);

#endif
