// The CPU side of model drawing: level-of-detail choice, skinning, software
// environment coordinates and the POV-Ray mesh writer.
#include <math.h>

#include "core/files/files.h"
#include "core/model/model.h"
#include "shell/shell.h"

// Gets a model ready to draw or export in one pose. A caller picks a level by eye distance, then
// model_skin blends the rest pose, kept in the second half of the vertex arrays, into the first
// half. The environment mapping and the mesh writer read that first half, so for a model with
// bones they must run after skinning to see the current pose. The mapping overwrites the uvs,
// which the writer would then put out.
Model *model_select_lod(Model *m, const float pos[3], const float eye[3]) {
  if (!m) return nullptr;
  float dx = pos[0] - eye[0], dy = pos[1] - eye[1], dz = pos[2] - eye[2];
  float d = sqrtf(dx * dx + dy * dy + dz * dz) * model_lod_scale;
  while (m->next_lod) {
    // With a lod_distance of 50 and a bias of 10 the limit is 40: a scaled distance of 35 stops
    // here, 45 moves on. A limit of 0 or less never stops the walk.
    float k = m->next_lod->lod_distance - model_lod_bias;
    if (k > 0 && d < k) break;
    m = m->next_lod;
  }
  return m;
}

// The rest half is only read, so repeated calls do not build up error. Weights are not normalised:
// they must sum to 1 to keep the size, and a vertex with no positive weight lands at the origin.
void model_skin(Model *p, const float (*pivots)[3], const float (*translations)[3],
                const float (*rotations)[9], int bones) {
  if (!p || bones != p->bone_count || bones <= 0) return;
  const int V = p->vertex_count, B = bones;
  const float *rp = p->positions + 3 * (size_t)V, *rn = p->normals + 3 * (size_t)V,
              *rt = p->tangents + 3 * (size_t)V;
  for (int i = 0; i < V; i++) {
    float pos[3] = {0, 0, 0}, nor[3] = {0, 0, 0}, tan[3] = {0, 0, 0};
    const float *w = p->weights + (size_t)i * B;
    const float *P = rp + 3 * i, *N = rn + 3 * i, *T = rt + 3 * i;
    for (int b = 0; b < B; b++) {
      if (!(w[b] > 0)) continue;
      const float *R = rotations[b];
      float q[3] = {P[0] - pivots[b][0], P[1] - pivots[b][1], P[2] - pivots[b][2]};
      for (int k = 0; k < 3; k++) {
        // R is stored by columns. The pivot is subtracted first and not added back, so the
        // translation must carry the bone's final place.
        pos[k] += w[b] * (R[k] * q[0] + R[3 + k] * q[1] + R[6 + k] * q[2] + translations[b][k]);
        nor[k] += w[b] * (R[k] * N[0] + R[3 + k] * N[1] + R[6 + k] * N[2]);
        tan[k] += w[b] * (R[k] * T[0] + R[3 + k] * T[1] + R[6 + k] * T[2]);
      }
    }
    float ln = sqrtf(nor[0] * nor[0] + nor[1] * nor[1] + nor[2] * nor[2]);
    float lt = sqrtf(tan[0] * tan[0] + tan[1] * tan[1] + tan[2] * tan[2]);
    for (int k = 0; k < 3; k++) {
      p->positions[3 * i + k] = pos[k];
      p->normals[3 * i + k] = ln > 0 ? nor[k] / ln : nor[k];
      p->tangents[3 * i + k] = lt > 0 ? tan[k] / lt : tan[k];
    }
  }
}

// Reflects the eye ray at each vertex in model axes, which needs unit normals, then turns it by R
// before mapping.
void model_env_coords(Model *p, const float R[9], const float to_model[3]) {
  // eye-to-origin in model axes (transpose of R)
  float e[3];
  for (int k = 0; k < 3; k++)
    e[k] = R[3 * k] * to_model[0] + R[3 * k + 1] * to_model[1] + R[3 * k + 2] * to_model[2];
  const float kPi = 3.14159265358979f;
  for (int i = 0; i < p->vertex_count; i++) {
    const float *P = p->positions + 3 * i, *n = p->normals + 3 * i;
    float v[3] = {e[0] + P[0], e[1] + P[1], e[2] + P[2]};
    float dn = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
    for (int k = 0; k < 3; k++) v[k] -= 2 * dn * n[k];
    float w[3];
    for (int k = 0; k < 3; k++) w[k] = R[k] * v[0] + R[3 + k] * v[1] + R[6 + k] * v[2];
    float l = sqrtf(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    float x = 0, y = 1, z = 0;
    if (l > 0) x = w[0] / l, y = w[1] / l, z = w[2] / l;
    // rounding can push |y| just past 1, and a vertical ray has no (x, z) direction
    y = y > 1 ? 1 : y < -1 ? -1 : y;
    // Straight up gives a = 0 and the centre (0.5, 0.5); a level ray along +x gives a = 0.25 and
    // (0.75, 0.5).
    float a = acosf(y) / (2 * kPi);
    float h = sqrtf(x * x + z * z);
    float hx = 1, hz = 0;
    if (h > 0) hx = x / h, hz = z / h;
    p->uvs[2 * i] = a * hx + 0.5f;
    p->uvs[2 * i + 1] = a * hz + 0.5f;
  }
}

int model_write_pov(const Model *p, Stream *s) {
  if (!p || !s) return 0;
  int ok = 1;
  // A failed write only clears ok; the writing goes on and the result reports it at the end.
  auto out = [&](int r) { if (r < 0) ok = 0; };
  const int V = p->vertex_count, T = p->triangle_count;
  out(fs_printf(s, "mesh2 {\n"));
  const float *arr[2] = {p->positions, p->normals};
  const char *heads[2] = {"\tvertex_vectors {\n", "\tnormal_vectors {\n"};
  for (int a = 0; a < 2; a++) {
    out(fs_printf(s, "%s", heads[a]));
    out(fs_printf(s, "\t\t%d\n", V));
    for (int i = 0; i < V; i++)
      out(fs_printf(s, "\t\t<%f,%f,%f>%s\n", arr[a][3 * i], arr[a][3 * i + 1], arr[a][3 * i + 2],
                    i + 1 < V ? "," : ""));
    out(fs_printf(s, "\t}\n"));
  }
  out(fs_printf(s, "\tuv_vectors {\n"));
  out(fs_printf(s, "\t\t%d\n", V));
  for (int i = 0; i < V; i++)
    out(fs_printf(s, "\t\t<%f,%f>%s\n", p->uvs[2 * i], p->uvs[2 * i + 1], i + 1 < V ? "," : ""));
  out(fs_printf(s, "\t}\n"));
  out(fs_printf(s, "\tface_indices {\n"));
  out(fs_printf(s, "\t\t%d\n", T));
  for (int i = 0; i < T; i++)
    out(fs_printf(s, "\t\t<%d,%d,%d>%s\n", (int)p->indices[3 * i], (int)p->indices[3 * i + 1],
                  (int)p->indices[3 * i + 2], i + 1 < T ? "," : ""));
  out(fs_printf(s, "\t}\n"));
  out(fs_printf(s, "}\n"));
  return ok;
}
