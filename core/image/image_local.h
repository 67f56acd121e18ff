// Shared by the image files: chain allocation.
#ifndef CORE_IMAGE_LOCAL_H
#define CORE_IMAGE_LOCAL_H

#include "core/image/image.h"

// xmalloc of a whole w x h chain of that many channels; the size must have passed
// img_size_ok.
uint8_t *img_alloc_chain(int w, int h, int channels);

#endif
