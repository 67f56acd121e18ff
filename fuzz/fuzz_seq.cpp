// Bytes as a ".seq" animated texture after its "ANIM1" token: header, step sequence and
// frame images. Frames named by PNG file stay inside the working folder (inputs naming a
// path with "/" are skipped, so a device or a pipe is never opened).
#include <stdint.h>
#include <string.h>

#include <initializer_list>

#include "core/files/files.h"
#include "core/image/image.h"
#include "core/texture/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  static int once = (img_set_pixel_limit(1 << 16), 1);
  (void)once;
  if (size > (1u << 20) || memchr(data, '/', size)) return 0;
  fs_open_memory(&s, data, (int32_t)size);
  TextureAnim *anim = nullptr;
  if (tex_seq_read(&s, &anim)) {
    // Every step must name a frame that exists, and stepping must stay inside the sequence.
    for (int i = 0; i < anim->length; i++)
      if (anim->sequence[i] < 0 || anim->sequence[i] >= anim->frame_count) __builtin_trap();
    for (int t : {0, 1, 1000, 2147483647}) {
      anim->loop = t & 1;
      int f = tex_anim_frame_at(anim, t);
      if (f < 0 || f >= anim->frame_count) __builtin_trap();
    }
    tex_anim_free(anim);
  }
  return 0;
}
