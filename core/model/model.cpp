// "KQ" model files, the model cache and levels of detail.
//
// Counts in a file are never trusted for allocation: a part's vertices and triangles
// are read into scratch buffers that grow with the data actually present, and the
// part's block is allocated only once everything has been read and every index has
// been checked against the vertex count. A damaged file therefore loads as fewer
// parts, or as nothing.
#include "core/model/model.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "core/files/files.h"
#include "core/gl/gl.h"
#include "core/util/console.h"
#include "core/util/util.h"
#include "shell/shell.h"

// Turns text model files into chains of parts, keeps them in a cache and frees them again. A
// lookup in model_get searches the cache first; a miss opens the file, and each part is read into
// shared scratch buffers, checked, copied into its own block, given tangents and, where its data
// stays fixed, compiled for drawing. Names starting with '@' also gather coarser levels, linked
// behind the head in order of distance. Lookups stamp the head with the current generation, and
// model_purge later frees heads with an older stamp. The scratch buffers and the cache are
// unguarded statics, so loading is not reentrant.
int32_t model_generation;

// An entry's levels are not entries themselves: they hang off its next_lod and are freed with it.
static GrowVec model_cache;  // Model * heads, in insertion order

// Growing scratch storage for one part.
struct Scratch {
  // Vertex values, 8 + B floats in a row for each vertex; nf counts the values in use and capf the
  // room.
  float *f;
  size_t nf, capf;
  // Triangle corners, three to a triangle, with nu in use out of capu.
  uint32_t *u;
  size_t nu, capu;
};

// Kept between parts: the readers reset only the counts, so later parts reuse the memory. The
// contents hold until the next read, so a part must be built before another is read.
static Scratch scratch;

// Capacity starts at 1024 elements and doubles, which keeps pushing one value at a time cheap: a
// need of 1025 with room for 1024 gives 2048. The block may move, so callers must store the
// returned pointer.
static void *grow(void *p, size_t *cap, size_t need, size_t elem) {
  if (need <= *cap) return p;
  size_t c = *cap ? *cap : 1024;
  while (c < need) c *= 2;
  void *q = realloc(p, c * elem);
  if (!q) xmalloc_fail();
  *cap = c;
  return q;
}

static void push_f(float v) {
  scratch.f = (float *)grow(scratch.f, &scratch.capf, scratch.nf + 1, sizeof(float));
  scratch.f[scratch.nf++] = v;
}

static void push_u(uint32_t v) {
  scratch.u = (uint32_t *)grow(scratch.u, &scratch.capu, scratch.nu + 1, sizeof(uint32_t));
  scratch.u[scratch.nu++] = v;
}

// The part's one block: struct, arrays, name.
static Model *part_alloc(const char *name, int V, int T, int B) {
  // Skinned parts need two copies of positions, normals and tangents, the current pose and the
  // rest pose. With V = 4, T = 2, B = 2, vv is 8 and floats is 8 * 9 + 4 * 2 + 4 * 2 = 88,
  // followed by 12 indices.
  size_t vv = (size_t)V * (B > 0 ? 2 : 1);
  size_t floats = vv * 9 + (size_t)V * 2 + (size_t)V * (size_t)B;
  size_t nlen = strlen(name) + 1;
  size_t bytes = sizeof(Model) + floats * sizeof(float) + (size_t)T * 6 * sizeof(uint32_t) + nlen;
  Model *m = (Model *)xmalloc(bytes);
  // Only the struct is cleared. The arrays hold garbage until part_build, model_find_closed_shells
  // and model_compute_tangents have filled them.
  memset(m, 0, sizeof *m);
  // The arrays follow the struct directly. Floats and 32-bit indices share the same alignment, so
  // no padding is needed between them, and the name goes last because bytes can start anywhere. No
  // array may be freed or resized on its own.
  float *f = (float *)(m + 1);
  m->positions = f; f += vv * 3;
  m->normals = f; f += vv * 3;
  m->tangents = f; f += vv * 3;
  m->uvs = f; f += (size_t)V * 2;
  m->weights = B > 0 ? f : nullptr; f += (size_t)V * (size_t)B;
  m->indices = (uint32_t *)f;
  m->draw_indices = m->indices + (size_t)T * 3;
  char *n = (char *)(m->draw_indices + (size_t)T * 3);
  memcpy(n, name, nlen);
  m->name = n;
  m->vertex_count = V;
  m->triangle_count = T;
  m->bone_count = B;
  return m;
}

// Reads V vertices of 8 + B values into scratch.f; 1 when all were read.
static int read_vertices(Stream *s, int V, int B) {
  // Drops the previous part's values but keeps the memory. A failed read leaves a partial set
  // behind, which the next read discards in the same way.
  scratch.nf = 0;
  for (int i = 0; i < V; i++) {
    float v[8];
    if (fs_scanf(s, "%f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                 &v[7]) != 8)
      return 0;
    for (int k = 0; k < 8; k++) push_f(v[k]);
    for (int k = 0; k < B; k++) {
      float w;
      if (fs_scanf(s, "%f", &w) != 1) return 0;
      push_f(w);
    }
  }
  return 1;
}

// Reads T index triples into scratch.u, each checked against V; 1 when all are good.
static int read_triangles(Stream *s, int V, int T) {
  scratch.nu = 0;
  for (int i = 0; i < 3 * T; i++) {
    int k;
    // The test is made on the signed value, so a negative index is refused before the cast could
    // turn it into a large positive one.
    if (fs_scanf(s, "%d", &k) != 1 || k < 0 || k >= V) return 0;
    push_u((uint32_t)k);
  }
  return 1;
}

// Copies the scratch data into a new part.
static Model *part_build(const char *name, int V, int T, int B) {
  Model *m = part_alloc(name, V, T, B);
  const size_t stride = 8 + (size_t)B;
  for (int i = 0; i < V; i++) {
    const float *v = scratch.f + (size_t)i * stride;
    memcpy(m->positions + 3 * (size_t)i, v, 3 * sizeof(float));
    memcpy(m->normals + 3 * (size_t)i, v + 3, 3 * sizeof(float));
    m->uvs[2 * (size_t)i] = v[6];
    // Turns the texture's vertical axis over: 0.25 in the file is stored as 0.75.
    m->uvs[2 * (size_t)i + 1] = 1.0f - v[7];
    if (B > 0) {
      // The second half of the array keeps the rest pose, starting at vertex V. Skinning rewrites
      // the first half, so this copy must be made while both are equal.
      memcpy(m->positions + 3 * ((size_t)V + i), v, 3 * sizeof(float));
      memcpy(m->normals + 3 * ((size_t)V + i), v + 3, 3 * sizeof(float));
      float *w = m->weights + (size_t)i * B;
      float sum = 0;
      for (int k = 0; k < B; k++) sum += v[8 + k];
      // Scales the weights to a sum of 1: file weights 1 and 3 become 0.25 and 0.75. A vertex
      // whose weights sum to zero is shared evenly by all bones, which also avoids dividing by
      // zero.
      for (int k = 0; k < B; k++) w[k] = sum != 0 ? v[8 + k] / sum : 1.0f / (float)B;
    }
  }
  memcpy(m->indices, scratch.u, (size_t)T * 3 * sizeof(uint32_t));
  // Compares squared lengths and takes one root at the end. The first V positions still are the
  // rest pose here, and a part without vertices gets radius 0.
  float r2 = 0;
  for (int i = 0; i < V; i++) {
    const float *q = m->positions + 3 * (size_t)i;
    float d = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    if (d > r2) r2 = d;
  }
  m->radius = sqrtf(r2);
  // Needs positions, weights and indices in place, and fills draw_indices, which every filled
  // drawing path reads.
  model_find_closed_shells(m);
  return m;
}

// Zero counts pass, giving an empty part. The upper limits also keep the int arithmetic in range:
// 3 * T is at most 12,582,912.
static int counts_ok(int V, int T) {
  return V >= 0 && T >= 0 && V <= MODEL_MAX_VERTICES && T <= MODEL_MAX_TRIANGLES;
}

// A failed header read is also how the list of parts ends. All refusals come before part_build, so
// a null result leaves no block behind.
Model *model_parse_part(Stream *s, const char *name, int bones) {
  float S, R, r, g, b;
  int V, T;
  if (fs_scanf(s, "%f %f %f %f %f %d %d", &S, &R, &r, &g, &b, &V, &T) != 7) return nullptr;
  if (!counts_ok(V, T) || bones < 0 || bones > MODEL_MAX_BONES) return nullptr;
  if (!read_vertices(s, V, bones) || !read_triangles(s, V, T)) return nullptr;
  Model *m = part_build(name, V, T, bones);
  m->reflective = S == -1.0f;
  // The second header value counts only when shininess is negative. With S = -1 and R = 0.3 the
  // fourth component is 0.3; with S = 50 it is 1 whatever R says.
  float a = S < 0 ? R : 1.0f;
  m->specular[0] = r;
  m->specular[1] = g;
  m->specular[2] = b;
  m->specular[3] = a;
  m->shininess = S;
  // Must come before compiling, because a display list captures the tangents as they are at that
  // moment.
  model_compute_tangents(m);
  // Skinned parts change every frame; reflective ones do too without shaders
  // (software environment coordinates).
  if (bones == 0 && (gl_has_fragment_shader || S >= 0)) model_compile_part(m);
  return m;
}

static const float kTiny = 9.5367431640625e-7f;  // 2^-20

// Each triangle adds its tangent to its three corners, and the sums are then normalised per
// vertex. Works on the first V vertices and copies the result to the rest half, so it belongs
// before any skinning.
void model_compute_tangents(Model *m) {
  const int V = m->vertex_count;
  float *t = m->tangents;
  memset(t, 0, (size_t)V * 3 * sizeof(float));
  const float *p = m->positions, *uv = m->uvs;
  for (int i = 0; i < m->triangle_count; i++) {
    const uint32_t *ix = m->indices + 3 * (size_t)i;
    const float *p0 = p + 3 * ix[0], *p1 = p + 3 * ix[1], *p2 = p + 3 * ix[2];
    float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    float du1 = uv[2 * ix[1]] - uv[2 * ix[0]], dv1 = uv[2 * ix[1] + 1] - uv[2 * ix[0] + 1];
    float du2 = uv[2 * ix[2]] - uv[2 * ix[0]], dv2 = uv[2 * ix[2] + 1] - uv[2 * ix[0] + 1];
    // Twice the signed area of the triangle in texture space. Near zero the texture coordinates
    // give no usable direction, and the divisions below would blow up.
    float det = du1 * dv2 - du2 * dv1;
    float tan[3];
    if (fabsf(det) >= kTiny) {
      float T[3], B[3];
      for (int k = 0; k < 3; k++) {
        // Solves e1 = du1 * T + dv1 * B and e2 = du2 * T + dv2 * B, so T is the change in position
        // per unit of u.
        T[k] = (e1[k] * dv2 - e2[k] * dv1) / det;
        B[k] = (e2[k] * du1 - e1[k] * du2) / det;
      }
      float tb[3] = {T[1] * B[2] - T[2] * B[1], T[2] * B[0] - T[0] * B[2], T[0] * B[1] - T[1] * B[0]};
      float n[3] = {e2[1] * e1[2] - e2[2] * e1[1], e2[2] * e1[0] - e2[0] * e1[2],
                    e2[0] * e1[1] - e2[1] * e1[0]};
      // n is e2 x e1, the reverse of the e1 x e2 normal. Mirrored texture coordinates flip T x B,
      // and the sign undoes that: for corners (0,0,0), (1,0,0), (0,1,0), a u running from 0 to 1
      // or from 0 to -1 along the first edge gives the same tangent (1,0,0).
      float sgn = tb[0] * n[0] + tb[1] * n[1] + tb[2] * n[2] < 0 ? 1.0f : -1.0f;
      for (int k = 0; k < 3; k++) tan[k] = sgn * T[k];
    } else {
      float l1 = sqrtf(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
      float l2 = sqrtf(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
      const float *e = nullptr;
      float l = 0;
      // Falls back on the longer edge, scaled to length kTiny: too short to sway a vertex that
      // also has proper triangles, yet enough to give a direction if it is alone. A triangle
      // shrunk to a point uses the x axis.
      if (l1 > l2) e = e1, l = l1;
      else if (l2 > 0) e = e2, l = l2;
      if (e) {
        for (int k = 0; k < 3; k++) tan[k] = e[k] * (kTiny / l);
      } else {
        tan[0] = kTiny, tan[1] = 0, tan[2] = 0;
      }
    }
    for (int c = 0; c < 3; c++)
      for (int k = 0; k < 3; k++) t[3 * ix[c] + k] += tan[k];
  }
  for (int i = 0; i < V; i++) {
    float *v = t + 3 * (size_t)i;
    float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // a vertex of no triangle (or tangents that cancel) gets a fixed unit vector
    if (l > 0 && isfinite(l)) {
      v[0] /= l, v[1] /= l, v[2] /= l;
    } else {
      v[0] = 1, v[1] = 0, v[2] = 0;
    }
  }
  // Gives the rest pose its own tangents, since the loops above filled only the current half.
  if (m->bone_count > 0) memcpy(t + (size_t)V * 3, t, (size_t)V * 3 * sizeof(float));
}

// The old header-less form: one part, fixed material.
static Model *load_legacy(Stream *s, const char *name) {
  int V, T;
  if (fs_scanf(s, "%d %d", &V, &T) != 2 || !counts_ok(V, T)) return nullptr;
  if (!read_vertices(s, V, 0) || !read_triangles(s, V, T)) return nullptr;
  Model *m = part_build(name, V, T, 0);
  // This form carries no material, so it gets white specular and shininess 32. It has no bones and
  // is never reflective, hence the unconditional compile below.
  for (int k = 0; k < 4; k++) m->specular[k] = 1.0f;
  m->shininess = 32.0f;
  model_compute_tangents(m);
  model_compile_part(m);
  return m;
}

// The first character picks the format and is only peeked at, so the legacy reader still sees the
// whole stream. Reading stops at the first part that fails, and the parts before it are kept.
Model *model_read_stream(Stream *s, const char *name) {
  Model *head = nullptr;
  if (fs_peek(s) != 'K') return load_legacy(s, name);
  int version = 0, bones = 0;
  char word[1024];
  if (fs_scanf(s, "KQ%d", &version) != 1) return nullptr;
  // Version 2 adds a bone count and a word to the header. The word is read only to move the stream
  // on to the first part; 1023 characters leave room for the terminator. Version 1 keeps bones at
  // 0.
  if (version != 1 && (version != 2 || fs_scanf(s, "%d %1023s", &bones, word) != 2)) return nullptr;
  Model **tail = &head;
  Model *p;
  while ((p = model_parse_part(s, name, bones)) != nullptr) {
    *tail = p;
    // tail first points at head itself, so the first part becomes the head without a special case,
    // and head is set before the next line uses it.
    tail = &p->next_part;
    head->reflective |= p->reflective;
  }
  return head;
}

Model *model_load_file(const char *name) {
  if (!name) return nullptr;
  Stream *s = fs_open(name, "rb");
  if (!s) return nullptr;
  Model *head = model_read_stream(s, name);
  fs_close(s);
  return head;
}

int model_is_reflective(const Model *head) { return head ? head->reflective : 0; }

// Covers the levels from m onward, so pass the head to include them all. Radii come from the rest
// pose and do not follow skinning.
float model_bound_radius(const Model *m) {
  float r = 0;
  for (const Model *level = m; level; level = level->next_lod)
    for (const Model *p = level; p; p = p->next_part)
      if (p->radius > r) r = p->radius;
  return r;
}

const char *model_name(const Model *head) { return head ? head->name : nullptr; }

// Frees just this chain and ignores next_lod; a head with levels needs model_free_lods or its
// levels leak. The link and the display list are read from the block, so both are dealt with
// before free.
void model_free_parts(Model *p) {
  while (p) {
    Model *next = p->next_part;
    model_delete_list(p);
    free(p);
    p = next;
  }
}

void model_free_lods(Model *m) {
  while (m) {
    Model *next = m->next_lod;
    model_free_parts(m);
    m = next;
  }
}

int model_cache_count(void) { return model_cache.data ? model_cache.count : 0; }

// Indices shift when model_purge removes an earlier entry, so don't keep them across a purge.
Model *model_cache_entry(int i) {
  if (i < 0 || i >= model_cache_count()) return nullptr;
  return ((Model **)model_cache.data)[i];
}

// Inserts a level before the first one of equal or greater distance.
static void lod_insert(Model *head, Model *level) {
  Model **at = &head->next_lod;
  while (*at && (*at)->lod_distance < level->lod_distance) at = &(*at)->next_lod;
  level->next_lod = *at;
  *at = level;
}

// Levels of an "@" model from the data file list: "<stem>_lod<n>..." with n a number.
static void find_lods(Model *head, const char *name) {
  const char *rel = name + 1;
  const char *dot = strrchr(rel, '.');
  // A slash after the last dot means the dot belongs to a directory and the file has no extension
  // to split off.
  if (!dot || strchr(dot, '/')) return;
  size_t stem = (size_t)(dot - rel);
  const char *const *files = fs_list_files();
  if (!files) return;
  for (; *files; files++) {
    const char *f = *files;
    // Only the stem, "_lod" and the number are compared, not the extension. For "@cars/a.kq" the
    // stem is "cars/a", so "cars/a_lod2.kq" matches and gets distance 2^2 = 4.
    if (strncmp(f, rel, stem) != 0 || strncmp(f + stem, "_lod", 4) != 0) continue;
    const char *num = f + stem + 4;
    // %f would skip leading white space, so a name such as "a_lod 2.kq" has to be refused by hand.
    if (*num == ' ' || *num == '\t' || *num == '\n' || *num == '\r' || *num == '\f' ||
        *num == '\v')
      continue;
    float n;
    int used = 0;
    if (fs_sscanf(num, "%f%n", &n, &used) < 1 || used < 1) continue;
    size_t fl = strlen(f);
    // Two extra bytes, for the '@' in front and the terminator.
    char *level_name = (char *)xmalloc(fl + 2);
    level_name[0] = '@';
    memcpy(level_name + 1, f, fl + 1);
    // The list may show a compressed name; the level is asked for without its ".gz" ending.
    if (fl > 3 && strcmp(level_name + 1 + fl - 3, ".gz") == 0) level_name[1 + fl - 3] = 0;
    Model *level = model_load_file(level_name);
    // Each part has copied the name into its own block, so the buffer can go.
    free(level_name);
    if (!level) continue;
    level->lod_distance = powf(2.0f, n);
    lod_insert(head, level);
  }
}

// Names match without regard to case, so two spellings share one entry and the second only earns a
// warning. A failed load is not remembered, and the next call tries the file again.
Model *model_get(const char *name) {
  if (!name) return nullptr;
  if (!model_cache.data) growvec_init(&model_cache, (int32_t)sizeof(Model *));
  Model **e = (Model **)model_cache.data;
  for (int i = 0; i < model_cache.count; i++) {
    int exact = strcmp(e[i]->name, name) == 0;
    if (!exact && strcasecmp(e[i]->name, name) != 0) continue;
    if (!exact) {
      char msg[960];
      snprintf(msg, sizeof msg, "Warning: case mismatch on '%.900s'", name);
      con_print(msg);
    }
    // This stamp is what keeps the model through the next purge, so call model_get again in each
    // generation that uses it, even if the pointer is still held.
    e[i]->generation = model_generation;
    return e[i];
  }
  Model *m = model_load_file(name);
  if (!m) return nullptr;
  m->next_lod = nullptr;
  m->lod_distance = 0;
  m->generation = model_generation;
  growvec_append(&model_cache, &m);
  if (name[0] == '@') find_lods(m, name);
  return m;
}

void model_purge(void) {
  if (!model_cache.data) return;
  Model **e = (Model **)model_cache.data;
  // Goes backwards so that closing a gap moves only entries already visited.
  for (int i = model_cache.count - 1; i >= 0; i--) {
    Model *m = e[i];
    // Generation 0 is kept for good. With the current generation at 3, entries stamped 0 and 3
    // stay and one stamped 2 is freed.
    if (m->generation == 0 || m->generation == model_generation) continue;
    if (debug_level) {
      char msg[960];
      snprintf(msg, sizeof msg, "deleting model %.900s", m->name);
      con_print(msg);
    }
    // The levels go first because the link to them lives in the head's block, which the next call
    // frees.
    model_free_lods(m->next_lod);
    model_free_parts(m);
    memmove(e + i, e + i + 1, (size_t)(model_cache.count - i - 1) * sizeof(Model *));
    model_cache.count--;
  }
}
