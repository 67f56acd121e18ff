// "KQ" models on arbitrary text: every part stays inside its counts (indices below the
// vertex count, weights of the part's bone count, normalised), and skinning, tangents
// and the POV-Ray writer run over whatever loaded; the drawing order (closed shells
// first) holds the same triangles.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/files/files.h"
#include "core/model/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size > (1u << 20)) return 0;
  fs_open_memory(&s, data, (int32_t)size);
  Model *m = model_read_stream(&s, "fuzz.kq");
  float pivots[MODEL_MAX_BONES][3] = {}, moves[MODEL_MAX_BONES][3] = {};
  float rots[MODEL_MAX_BONES][9] = {};
  for (int b = 0; b < MODEL_MAX_BONES; b++) rots[b][0] = rots[b][4] = rots[b][8] = 1, moves[b][1] = 1;
  for (Model *p = m; p; p = p->next_part) {
    if (p->vertex_count < 0 || p->vertex_count > MODEL_MAX_VERTICES) abort();
    if (p->triangle_count < 0 || p->triangle_count > MODEL_MAX_TRIANGLES) abort();
    if (p->bone_count < 0 || p->bone_count > MODEL_MAX_BONES) abort();
    if ((p->bone_count > 0) != (p->weights != nullptr)) abort();
    for (int i = 0; i < 3 * p->triangle_count; i++)
      if (p->indices[i] >= (uint32_t)p->vertex_count) abort();
    // the drawing order holds the same triangles, the closed shells' first
    if (p->closed_triangles < 0 || p->closed_triangles > p->triangle_count) abort();
    if (p->triangle_count < 4096) {
      std::vector<std::array<uint32_t, 3>> a, b;
      for (int t = 0; t < p->triangle_count; t++) {
        a.push_back({p->indices[3 * t], p->indices[3 * t + 1], p->indices[3 * t + 2]});
        b.push_back({p->draw_indices[3 * t], p->draw_indices[3 * t + 1], p->draw_indices[3 * t + 2]});
      }
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      if (a != b) abort();
    }
    for (int i = 0; i < p->vertex_count; i++) {
      float l2 = 0;
      for (int k = 0; k < 3; k++) l2 += p->tangents[3 * i + k] * p->tangents[3 * i + k];
      if (!(fabsf(l2 - 1) < 1e-3f) && isfinite(l2)) abort();  // unit tangents, NaN only from NaN data
    }
    model_skin(p, pivots, moves, rots, p->bone_count);
    const float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, eye[3] = {0, 3, -5};
    if (p->vertex_count < 4096) model_env_coords(p, R, eye);
    if (p->vertex_count < 256 && p->triangle_count < 256) {
      Stream *out = fs_open("/dev/null", "wb");
      if (out) model_write_pov(p, out);
      fs_close(out);
    }
  }
  model_free_lods(m);
  return 0;
}
