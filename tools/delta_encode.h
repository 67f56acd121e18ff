// Encoder of the game's predictive "K6"/"K7" image format. Header-only so that the image
// tests round-trip through the very code the pack builder uses.
#ifndef TOOLS_DELTA_ENCODE_H
#define TOOLS_DELTA_ENCODE_H

#include <stdint.h>
#include <stdio.h>
#include <string>

// Appends a whole file: "K6" (channels 3) or "K7" (channels 4), the size, exactly one
// separator byte after the height, then one residual byte per channel, rows top-down.
// Returns 0 (appending nothing) for other channel counts or sizes below 1.
static inline int delta_encode(std::string *out, const uint8_t *px, int w, int h, int channels) {
  if ((channels != 3 && channels != 4) || w < 1 || h < 1) return 0;
  char head[64];
  snprintf(head, sizeof head, "%s\n%d %d\n", channels == 3 ? "K6" : "K7", w, h);
  out->append(head);
  const size_t stride = (size_t)w * channels;
  for (int y = 0; y < h; y++) {
    const uint8_t *row = px + (size_t)y * stride;
    const uint8_t *up = y > 0 ? row - stride : nullptr;
    for (int x = 0; x < w; x++) {
      for (int c = 0; c < channels; c++) {
        int pred;
        size_t i = (size_t)x * channels + c;
        if (x == 0 && y == 0) pred = 0;
        else if (y == 0) pred = row[i - channels];
        else if (x == 0) pred = up[i];
        else {
          pred = row[i - channels] + up[i] - up[i - channels];
          pred = pred < 0 ? 0 : pred > 255 ? 255 : pred;
        }
        out->push_back((char)(uint8_t)(row[i] - pred));
      }
    }
  }
  return 1;
}

#endif
