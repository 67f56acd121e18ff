// Display modes: the list offered to the game and the best fit for a requested size.
// Pure over the system's enumeration so that the rules can be checked without a display.
#include "platform/platform_local.h"

static int depth_offered(int bits) {
  return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

int wexo_modes_build(const WexoModeInfo *desktop, const WexoModeInfo *modes, int n, DisplayMode *out) {
  int count = 0;
  if (desktop) {
    if (depth_offered(desktop->bits)) {
      out[count++] = {desktop->width, desktop->height, desktop->bits};
      wexo_log("Registry mode is %dx%dx%d@%dhz\n", desktop->width, desktop->height, desktop->bits,
               desktop->refresh);
    } else {
      wexo_log("Registry mode is %dx%dx%d@%dhz (ignored)\n", desktop->width, desktop->height,
               desktop->bits, desktop->refresh);
    }
  }
  for (int i = 0; i < n; i++) {
    const WexoModeInfo &m = modes[i];
    if (!depth_offered(m.bits)) {
      wexo_log("Found mode %dx%dx%d@%dhz (ignored)\n", m.width, m.height, m.bits, m.refresh);
      continue;
    }
    int seen = 0;
    for (int k = 0; k < count && !seen; k++)
      seen = out[k].width == m.width && out[k].height == m.height && out[k].bits == m.bits;
    if (seen) continue;
    out[count++] = {m.width, m.height, m.bits};
    wexo_log("Found mode %dx%dx%d@%dhz\n", m.width, m.height, m.bits, m.refresh);
  }
  out[count] = {0, 0, 0};
  return count;
}

int wexo_mode_select(const DisplayMode *list, int desktop_w, int desktop_h, int width, int height,
                     int *out_w, int *out_h) {
  *out_w = desktop_w;
  *out_h = desktop_h;
  if (width <= 0 || height <= 0) return 1;
  long best = -1;
  for (const DisplayMode *m = list; m && m->width; m++) {
    if (m->width < width || m->height < height) continue;
    long excess = (long)m->width + m->height - width - height;
    if (best < 0 || excess < best) {
      best = excess;
      *out_w = m->width;
      *out_h = m->height;
    }
  }
  return *out_w == desktop_w && *out_h == desktop_h;
}

uint32_t wexo_mode_pack(int width, int height) {
  // A negative height would spread over the width; larger sizes would lose bits.
  uint32_t wv = width < 0 ? 0u : width > 65535 ? 65535u : (uint32_t)width;
  uint32_t hv = height < 0 ? 0u : height > 65535 ? 65535u : (uint32_t)height;
  return (wv << 16) | hv;
}
