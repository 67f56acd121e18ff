// Decal records of a track, the "decals" file and the 8 x 8 bucket grid that
// finds the decals over a patch of ground.
#include <math.h>
#include <string.h>
#include "core/files/files.h"
#include "core/texture/texture.h"
#include "world/terrain/ground.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_local.h"

// Keeps decal records in one growable array and files each record's index in every bucket its
// rotated bounding box touches, so a query reads buckets instead of the whole array. Reading a
// decal file appends a record, then inserts its index; inserting and removing both work out the
// buckets from the record's present fields. Bucket lists stay ascending, which lets a query merge
// several of them without sorting. Lists and scratch vectors are set up on first use.
static Decal *decal_at(Terrain *t, int i) { return &((Decal *)t->decals.data)[i]; }

// Bucket of a world coordinate, limited to the grid (defined for any float).
static int bucket_of(const Terrain *t, float w) {
  float f = floorf(w / t->world_size * 8.0f);
  // Written as a negated test so that NaN lands in bucket 0 too. The upper limit is applied before
  // the cast, since converting an oversized float to int is undefined. With a world size of 1024,
  // w = 300 gives 2.34 and so bucket 2.
  if (!(f >= 0.0f)) return 0;
  return f > 7.0f ? 7 : (int)f;
}

// Half sizes of the axis-aligned box around the rotated decal. Size 4 with aspect 2 at angle 0
// gives ex = 4 and ez = 2; a quarter turn swaps them.
static void decal_extent(const Decal *d, float *ex, float *ez) {
  float s = fabsf(d->sin_angle), c = fabsf(d->cos_angle);
  *ex = s * d->size * 0.5f + c * d->size * d->aspect * 0.5f;
  *ez = c * d->size * 0.5f + s * d->size * d->aspect * 0.5f;
}

static void grid_ready(Terrain *t) {
  for (int a = 0; a < TERRAIN_DECAL_GRID; a++)
    for (int b = 0; b < TERRAIN_DECAL_GRID; b++)
      if (!t->decal_grid[a][b].data) growvec_init(&t->decal_grid[a][b], (int32_t)sizeof(int32_t));
  if (!t->decal_query_a.data) growvec_init(&t->decal_query_a, (int32_t)sizeof(int32_t));
  if (!t->decal_query_b.data) growvec_init(&t->decal_query_b, (int32_t)sizeof(int32_t));
}

static void decal_buckets(Terrain *t, int i, int *bx0, int *bz0, int *bx1, int *bz1) {
  const Decal *d = decal_at(t, i);
  float ex, ez;
  decal_extent(d, &ex, &ez);
  *bx0 = bucket_of(t, d->x - ex);
  *bx1 = bucket_of(t, d->x + ex);
  *bz0 = bucket_of(t, d->z - ez);
  *bz1 = bucket_of(t, d->z + ez);
}

void decal_grid_insert(Terrain *t, int i) {
  if (!t->decals.data || i < 0 || i >= t->decals.count) return;
  grid_ready(t);
  decal_mark_dirty(t, i);
  int bx0, bz0, bx1, bz1;
  decal_buckets(t, i, &bx0, &bz0, &bx1, &bz1);
  for (int bz = bz0; bz <= bz1; bz++)
    for (int bx = bx0; bx <= bx1; bx++) {
      // buckets index [x][z], each list ascending
      GrowVec *v = &t->decal_grid[bx][bz];
      int32_t value = i;
      if (!growvec_append(v, &value)) continue;
      int32_t *list = (int32_t *)v->data;
      int k = v->count - 1;
      // Sift the new index down from the tail: inserting 5 into 2, 7 goes through 2, 7, 5 to 2, 5,
      // 7. Indices added in rising order stop at once.
      while (k > 0 && list[k - 1] > value) {
        list[k] = list[k - 1];
        k--;
      }
      list[k] = value;
    }
}

// Call this before the decal is moved, turned or resized: the buckets are computed from its
// current fields, and entries in the old ones would otherwise stay behind. Other indices are not
// renumbered.
void decal_grid_remove(Terrain *t, int i) {
  if (!t->decals.data || i < 0 || i >= t->decals.count) return;
  grid_ready(t);
  decal_mark_dirty(t, i);
  int bx0, bz0, bx1, bz1;
  decal_buckets(t, i, &bx0, &bz0, &bx1, &bz1);
  for (int bz = bz0; bz <= bz1; bz++)
    for (int bx = bx0; bx <= bx1; bx++) {
      GrowVec *v = &t->decal_grid[bx][bz];
      int32_t *list = (int32_t *)v->data;
      for (int k = 0; k < v->count; k++)
        if (list[k] == i) {
          memmove(&list[k], &list[k + 1], (size_t)(v->count - k - 1) * sizeof(int32_t));
          v->count--;
          break;
        }
    }
}

void decal_grid_rebuild(Terrain *t) {
  grid_ready(t);
  for (int a = 0; a < TERRAIN_DECAL_GRID; a++)
    for (int b = 0; b < TERRAIN_DECAL_GRID; b++) t->decal_grid[a][b].count = 0;
  for (int i = 0; t->decals.data && i < t->decals.count; i++) decal_grid_insert(t, i);
}

// The result belongs to the terrain. It is either a live bucket list or a scratch vector that a
// later query may overwrite, and it can hold decals outside the rectangle, as whole buckets are
// returned.
const GrowVec *decal_grid_query(Terrain *t, float x0, float z0, float x1, float z1) {
  grid_ready(t);
  int bx0 = bucket_of(t, x0), bx1 = bucket_of(t, x1);
  int bz0 = bucket_of(t, z0), bz1 = bucket_of(t, z1);
  if (bx0 == bx1 && bz0 == bz1) return &t->decal_grid[bx0][bz0];
  GrowVec *cur = &t->decal_query_a, *next = &t->decal_query_b;
  cur->count = 0;
  for (int bz = bz0; bz <= bz1; bz++)
    for (int bx = bx0; bx <= bx1; bx++) {
      const GrowVec *b = &t->decal_grid[bx][bz];
      const int32_t *lb = (const int32_t *)b->data;
      next->count = 0;
      int ka = 0, kb = 0;
      // merge the two ascending lists into next, dropping repeats
      while (ka < cur->count || kb < b->count) {
        const int32_t *la = (const int32_t *)cur->data;
        int32_t v;
        if (kb >= b->count || (ka < cur->count && la[ka] <= lb[kb])) {
          v = la[ka++];
          if (kb < b->count && lb[kb] == v) kb++;
        } else {
          v = lb[kb++];
        }
        if (next->count > 0 && ((int32_t *)next->data)[next->count - 1] == v) continue;
        growvec_append(next, &v);
      }
      // The union so far becomes the input for the next bucket, so either scratch vector may be
      // the one returned.
      GrowVec *sw = cur;
      cur = next;
      next = sw;
    }
  return cur;
}

void terrain_decals_free(Terrain *t) {
  growvec_free(&t->decals);
  for (int a = 0; a < TERRAIN_DECAL_GRID; a++)
    for (int b = 0; b < TERRAIN_DECAL_GRID; b++) growvec_free(&t->decal_grid[a][b]);
  growvec_free(&t->decal_query_a);
  growvec_free(&t->decal_query_b);
}

int terrain_decals_read(Terrain *t, Stream *s) {
  growvec_init(&t->decals, (int32_t)sizeof(Decal));
  grid_ready(t);
  char name[1024];
  Decal d;
  for (;;) {
    memset(&d, 0, sizeof d);
    // The first record that does not give all six values ends the reading; those before it are
    // kept and the result is still 1.
    if (fs_scanf(s, "[ %f %f ] %f %f %f %1023s ", &d.x, &d.z, &d.angle, &d.size, &d.aspect, name) != 6) break;
    d.sin_angle = sinf(d.angle);
    d.cos_angle = cosf(d.angle);
    d.name = string_intern(name);
    if (t->render_method == 1) {
      uint8_t *px = nullptr;
      int w = 0, h = 0;
      if (img_find(name, &px, &w, &h)) {
        d.image = px;
        d.image_width = w;
        d.image_height = h;
      }
    } else {
      d.texture = tex_find(name);
    }
    if (!growvec_append(&t->decals, &d)) break;
    decal_grid_insert(t, t->decals.count - 1);
  }
  return 1;
}

int terrain_decals_write(const Terrain *t, Stream *s) {
  int ok = 1;
  for (int i = 0; i < t->decals.count; i++) {
    const Decal *d = &((const Decal *)t->decals.data)[i];
    const char *name = d->name ? d->name : "null";
    if (fs_printf(s, "[%f %f] %f %f %f %s\n", d->x, d->z, d->angle, d->size, d->aspect, name) < 0) ok = 0;
  }
  return ok;
}
