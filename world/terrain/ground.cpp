// Ground texture composition, CPU side: the clipmap windows around the camera
// (origins, rotation, which slot to compose next), dirty flags, and the software
// compositor of render method 1 (tiles, decals, baked shading in fixed point).
// The GL side is ground_draw.cpp.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include "core/image/image.h"
#include "shell/shell.h"
#include "world/terrain/ground.h"
#include "world/terrain/ground_local.h"
#include "world/terrain/ground_mmx.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_local.h"
#include "world/terrain/terrain_lod_local.h"

// ---- windows -------------------------------------------------------------------

int ground_window_origin(const Terrain *t, int tl, int cell) {
  // A level tl slot covers 2 << tl cells, so the field has 1 << (levels - tl) slots per side. The
  // last origin that still leaves room for four slots is 4 less: with levels 8 and tl 2 that is 64
  // - 4 = 60.
  int hi = (1 << (t->levels - tl)) - 4;
  if (hi < 0) return 0;  // a level wider than the field: its one window starts at 0
  // Backing off half a slot before the division keeps the camera within half a slot of the
  // window's middle. At tl 0, cell 10 gives ((10 - 1) >> 1) - 1 = 3, so slots 3 to 6 cover cells 6
  // to 14.
  int o = ((cell - (1 << tl)) >> (tl + 1)) - 1;
  return clampi(o, 0, hi);
}

static int first_level(void) { return ground_texture_first_level < 0 ? 0 : ground_texture_first_level; }

// In slot_dirty a 0 means clean, so a flag raised before the first draw is stamped 1 instead.
static int flag_stamp(const Terrain *t) { return t->draw_count > 0 ? t->draw_count : 1; }

void ground_flag_cells(Terrain *t, int x0, int z0, int x1, int z1) {
  if (!t->heights) return;
  if (x1 < x0 || z1 < z0) return;
  // A shading block spans 64 tile-map entries, which is 128 cells. That gives 1 << (levels - 6)
  // blocks per side and the shifts by 7 below, so levels must be at least 6.
  int m = 1 << (t->levels - 6);
  if (t->shading_block_dirty) {
    int bx0 = clampi(x0 >> 7, 0, m - 1), bx1 = clampi(x1 >> 7, 0, m - 1);
    int bz0 = clampi(z0 >> 7, 0, m - 1), bz1 = clampi(z1 >> 7, 0, m - 1);
    for (int bz = bz0; bz <= bz1; bz++)
      for (int bx = bx0; bx <= bx1; bx++) {
        int k = bz * m + bx;
        t->shading_block_dirty[k >> 5] |= 1u << (k & 31);
      }
  }
  // Slots are tested against the windows of the last stored camera cell. A slot that enters a
  // window later needs no flag, because ground_update_textures gives it state 0 and composes it
  // from scratch.
  for (int tl = first_level(); tl < TERRAIN_TEX_LEVELS; tl++) {
    int ox = ground_window_origin(t, tl, t->camera_cell_x), oz = ground_window_origin(t, tl, t->camera_cell_z);
    int span = 2 << tl;  // cells per slot
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) {
        int sx0 = (ox + j) * span, sz0 = (oz + i) * span;
        // Touching counts as overlap on both sides, since a vertex on a shared edge shades both
        // slots. At tl 0, slot 5 covers cells 10 to 12 and is flagged by a change that starts at
        // cell 12.
        if (sx0 > x1 || sx0 + span < x0 || sz0 > z1 || sz0 + span < z0) continue;
        // An existing stamp is kept, so repeated changes don't push a slot back in the queue,
        // which is served lowest stamp first.
        if (t->slot_dirty[tl][i][j] == 0) t->slot_dirty[tl][i][j] = flag_stamp(t);
      }
  }
}

void ground_mark_dirty_rect(Terrain *t, int x0, int z0, int x1, int z1) {
  if (!t->heights) return;
  // Method 1 bakes t->shading straight into the composed textures, so those are flagged at once.
  // For the other methods the low-detail textures come first, and ground_update_shading_textures
  // flags the cells when it has rebuilt one.
  if (t->render_method == 1) {
    ground_flag_cells(t, x0, z0, x1, z1);
    return;
  }
  int n = t->low_detail_per_side;
  if (!t->low_detail_dirty || n <= 0) return;
  // Neighbouring low-detail textures start 448 cells apart, so cell 900 belongs to texture 2. The
  // clamp gives rectangles past the field to the border textures.
  int a0 = clampi(x0 / 448, 0, n - 1), a1 = clampi(x1 / 448, 0, n - 1);
  int b0 = clampi(z0 / 448, 0, n - 1), b1 = clampi(z1 / 448, 0, n - 1);
  for (int b = b0; b <= b1; b++)
    for (int a = a0; a <= a1; a++) {
      int k = b * n + a;
      t->low_detail_dirty[k >> 5] |= 1u << (k & 31);
    }
}

static int round_cell(float v) {
  float r = floorf(v + 0.5f);
  // Written negated so that NaN also takes this branch. Both limits keep the value in the range
  // where the conversion to int is defined.
  if (!(r > -1e9f)) return -1000000000;
  if (r > 1e9f) return 1000000000;
  return (int)r;
}

void decal_mark_dirty(Terrain *t, int i) {
  if (!t->decals.data || i < 0 || i >= t->decals.count || !t->heights) return;
  const Decal *d = &((const Decal *)t->decals.data)[i];
  float s = fabsf(d->sin_angle), c = fabsf(d->cos_angle);
  // Half extents of the box around the rotated decal, whose sides are size * aspect and size. With
  // no rotation, size 10 and aspect 2 this gives ex = 10 and ez = 5; at x = 100 and spacing 2 the
  // flagged cells run from 45 to 55.
  float ex = s * d->size * 0.5f + c * d->size * d->aspect * 0.5f;
  float ez = c * d->size * 0.5f + s * d->size * d->aspect * 0.5f;
  float inv = 1.0f / t->spacing;
  // Decals don't change the stored shading, so the cells are flagged directly under all render
  // methods and the low-detail textures stay as they are.
  ground_flag_cells(t, round_cell((d->x - ex) * inv), round_cell((d->z - ez) * inv), round_cell((d->x + ex) * inv),
                    round_cell((d->z + ez) * inv));
}

int ground_compose_texture(Terrain *t, unsigned target, int x, int z, int size) {
  if (!t->heights) return 0;
  if (t->render_method == 1) {
    // compose_scratch is shared with the placeholder and low-detail builders, so its pixels must
    // be uploaded before anything else is composed. The upload also appends the mip levels behind
    // the base image, so the buffer has to hold the whole chain.
    ground_compose_pixels(t, x, z, size, t->compose_scratch);
    ground_upload_rgb_chain(target, t->compose_scratch, t->texture_dim, t->texture_dim);
    return 1;
  }
  return ground_compose_gl(t, target, x, z, size);
}

static int camera_cell_of(float v, float inv) {
  float f = floorf(v * inv);
  // The lower limit stays just above the values below -999999 that mark an unset camera, so a real
  // position, or NaN, is never taken for one.
  if (!(f > -999999.0f)) return -999999;
  if (f > 999999.0f) return 999999;
  return (int)f;
}

static int compose_slot(Terrain *t, int tl, int i, int j) {
  int ox = ground_window_origin(t, tl, t->camera_cell_x), oz = ground_window_origin(t, tl, t->camera_cell_z);
  // State and stamp are settled before composing, and a failure puts the state back to 0. The
  // missing-slot search in ground_update_textures then finds this slot again.
  t->slot_state[tl][i][j] = 1;
  t->slot_dirty[tl][i][j] = 0;
  // Slot units become tile-map entries by shifting with tl: origin 3, column 1 and tl 2 give x =
  // 16 and a size of 4 entries.
  if (!ground_compose_texture(t, t->slot_textures[tl][i][j], (ox + j) << tl, (oz + i) << tl, 1 << tl))
    t->slot_state[tl][i][j] = 0;  // try again on a later frame
  return 1;
}

void ground_update_textures(Terrain *t) {
  if (!t->heights || !t->render_method) return;
  // Static, so the renderer is checked once per process and not once per terrain.
  static int checked;
  if (!checked) {
    checked = 1;
    ground_renderer_check();
  }
  // The old origins have to be taken before the camera cell is overwritten below, because the
  // rotation works on the difference between the two.
  int old_ox[TERRAIN_TEX_LEVELS], old_oz[TERRAIN_TEX_LEVELS];
  for (int tl = 0; tl < TERRAIN_TEX_LEVELS; tl++) {
    if (t->camera_cell_x < -999999) {
      // With no earlier camera the origin is set so far away that all slots fall outside the old
      // window and start as missing. It is a multiple of 4, so the & 3 below still works out as
      // for any other move.
      old_ox[tl] = old_oz[tl] = -1000000;
    } else {
      old_ox[tl] = ground_window_origin(t, tl, t->camera_cell_x);
      old_oz[tl] = ground_window_origin(t, tl, t->camera_cell_z);
    }
  }
  int m = 1 << (t->levels - 6);
  // All flagged blocks are composed in this one call, unlike the window slots, which get one per
  // frame. With m = 4, block 6 starts at entry x = 128, z = 64.
  for (int k = 0; t->shading_block_dirty && k < m * m; k++)
    if (t->shading_block_dirty[k >> 5] & (1u << (k & 31))) {
      t->shading_block_dirty[k >> 5] &= ~(1u << (k & 31));
      uint32_t tex = t->shading_block_textures ? t->shading_block_textures[k] : 0;
      ground_compose_texture(t, tex, (k % m) * 64, (k / m) * 64, 64);
    }
  // Reset after the shading blocks, so the counter ends up with the work of this frame's window
  // slot alone.
  t->decals_composed = 0;
  float inv = 1.0f / t->spacing;
  t->camera_cell_x = camera_cell_of(t->camera_pos[0], inv);
  t->camera_cell_z = camera_cell_of(t->camera_pos[2], inv);

  for (int tl = TERRAIN_TEX_LEVELS - 1; tl >= 0; tl--) {
    int dx = ground_window_origin(t, tl, t->camera_cell_x) - old_ox[tl];
    int dz = ground_window_origin(t, tl, t->camera_cell_z) - old_oz[tl];
    if (dx == 0 && dz == 0) continue;
    uint32_t tex[4][4];
    int state[4][4], dirty[4][4];
    memcpy(tex, t->slot_textures[tl], sizeof tex);
    memcpy(state, t->slot_state[tl], sizeof state);
    memcpy(dirty, t->slot_dirty[tl], sizeof dirty);
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) {
        // The slot now at (i, j) shows what was at (si, sj) before the move. With dx = 1, columns
        // 0 to 2 take over old columns 1 to 3 with their state and stamp, and column 3 is new
        // ground.
        int si = i + dz, sj = j + dx;
        // The wrap hands the textures of the slots that left to the slots that came in, so the
        // sixteen texture objects are permuted and none is lost or used twice. With dx = 1, column
        // 3 gets old column 0.
        t->slot_textures[tl][i][j] = tex[si & 3][sj & 3];
        int inside = si >= 0 && si < 4 && sj >= 0 && sj < 4;
        t->slot_state[tl][i][j] = inside ? state[si][sj] : 0;
        t->slot_dirty[tl][i][j] = inside ? dirty[si][sj] : 0;
      }
  }

  int first = first_level();
  if (first >= TERRAIN_TEX_LEVELS) return;
  // Missing slots are filled from the coarsest level down, so a wide area is covered before the
  // fine levels follow. Returning after one slot bounds the work per frame, and dirty slots wait
  // until none is missing.
  for (int tl = TERRAIN_TEX_LEVELS - 1; tl >= first; tl--)
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++)
        if (t->slot_state[tl][i][j] == 0) {
          compose_slot(t, tl, i, j);
          return;
        }
  int bt = -1, bi = 0, bj = 0, best = 0;
  for (int tl = first; tl < TERRAIN_TEX_LEVELS; tl++)
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) {
        int d = t->slot_dirty[tl][i][j];
        // The strict comparison gives equal stamps to the finer level and the earlier slot, since
        // the loops go up from first.
        if (d > 0 && (bt < 0 || d < best)) {
          bt = tl; bi = i; bj = j; best = d;
        }
      }
  if (bt >= 0) compose_slot(t, bt, bi, bj);
}

// ---- software compositor ----------------------------------------------------------

// Pixels of mip level `level` of an RGBA chain, its size in w, h.
static const uint8_t *mip_level(const uint8_t *px, int *w, int *h, int level) {
  // The levels lie back to back without padding, 4 bytes per pixel. In an 8 x 4 chain level 1
  // starts at byte 128 and level 2 at 160, and w and h end as 2 and 1 for level 2.
  for (int k = 0; k < level; k++) {
    px += (size_t)(*w) * (*h) * 4;
    *w = *w > 1 ? *w / 2 : 1;
    *h = *h > 1 ? *h / 2 : 1;
  }
  return px;
}

// A tile missing its image shows the placeholder checker, never black or a crash.
static void fill_placeholder_square(uint8_t *out, int dim, int px0, int px1, int py0, int py1) {
  // Four checks per side, 8 pixels each in a 32 pixel square. The minimum of 1 keeps the divisions
  // below valid for squares narrower than 4 pixels.
  int c = (px1 - px0) / 4;
  if (c < 1) c = 1;
  for (int y = py0; y < py1; y++)
    for (int x = px0; x < px1; x++) {
      uint8_t v = (((x - px0) / c) ^ ((y - py0) / c)) & 1 ? 255 : 0;
      uint8_t *p = &out[((size_t)y * dim + x) * 3];
      p[0] = p[1] = p[2] = v;
    }
}

static void draw_tile(uint8_t *out, int dim, int px0, int px1, int py0, int py1, const uint8_t *pixels, int w, int h) {
  // Both counts are divisors, so the caller must skip empty ranges, as ground_compose_pixels does.
  int nx = px1 - px0, ny = py1 - py0;
  int level = 0, lw = w, lh = h;
  // source: the central [1/16, 15/16] of the image, 16.16 steps per destination pixel
  int64_t us = ((int64_t)lw * 7 << 16) / (8 * nx), vs = ((int64_t)lh * 7 << 16) / (8 * ny);
  // Goes down the mip chain until a pixel steps over at most one texel. A 64 texel tile on 32
  // pixels steps 56 / 32 = 1.75 texels at level 0 and 0.875 at level 1, so level 1 is used.
  while ((us > 65536 || vs > 65536) && lw >= 2 && lh >= 2) {
    level++;
    lw /= 2;
    lh /= 2;
    us = ((int64_t)lw * 7 << 16) / (8 * nx);
    vs = ((int64_t)lh * 7 << 16) / (8 * ny);
  }
  int mw = w, mh = h;
  const uint8_t *src = mip_level(pixels, &mw, &mh, level);
  // Starts one sixteenth into the image plus half a step, so that samples are taken at the pixel
  // centres.
  int64_t v = ((int64_t)mh << 16) / 16 + vs / 2;
  for (int y = py0; y < py1; y++, v += vs) {
    int row = clampi((int)(v >> 16), 0, mh - 1);
    const uint8_t *srow = src + (size_t)row * mw * 4;
    uint8_t *d = &out[((size_t)y * dim + px0) * 3];
    int64_t u = ((int64_t)mw << 16) / 16 + us / 2;
    for (int x = 0; x < nx; x++, u += us, d += 3) {
      const uint8_t *s = srow + (size_t)clampi((int)(u >> 16), 0, mw - 1) * 4;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

static inline void blend_portable(uint8_t *d, const uint8_t *s) {
  // Plain alpha over the destination, rounded down. Source 200 with alpha 128 over 100 gives
  // (25600 + 12700) / 255 = 150.
  unsigned a = s[3];
  if (a == 255) {
    d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
  } else if (a != 0) {
    for (int c = 0; c < 3; c++) d[c] = (uint8_t)((s[c] * a + d[c] * (255u - a)) / 255u);
  }
}

// Source texels of a span, nearest or bilinear (16.16 coordinates).
static void gather_span(uint8_t *tmp, int n, const uint8_t *img, int w, int h, int64_t u, int64_t v, int64_t du,
                        int64_t dv, int bilinear) {
  for (int k = 0; k < n; k++, u += du, v += dv) {
    uint8_t *o = tmp + 4 * k;
    if (!bilinear) {
      // Clamped while still 64 bits wide, so a coordinate far outside the image can't wrap when it
      // is narrowed.
      int64_t iu = u >> 16, iv = v >> 16;
      iu = iu < 0 ? 0 : (iu > w - 1 ? w - 1 : iu);
      iv = iv < 0 ? 0 : (iv > h - 1 ? h - 1 : iv);
      memcpy(o, img + ((size_t)iv * w + (size_t)iu) * 4, 4);
      continue;
    }
    // Texel centres lie at half coordinates. Taking off half a texel makes the whole part the left
    // or upper neighbour and the fraction the weight of the other one.
    int64_t uu = u - 32768, vv = v - 32768;
    // The limit sits one unit below the last texel. With w = 4 the highest position is texel 2
    // with fraction 255, so the right neighbour is texel 3. An image one texel wide uses its
    // single column for both.
    int64_t umax = ((int64_t)(w > 1 ? w - 1 : 1) << 16) - 1, vmax = ((int64_t)(h > 1 ? h - 1 : 1) << 16) - 1;
    uu = uu < 0 ? 0 : (uu > umax ? umax : uu);
    vv = vv < 0 ? 0 : (vv > vmax ? vmax : vv);
    int iu = (int)(uu >> 16), iv = (int)(vv >> 16);
    unsigned fu = (unsigned)(uu >> 8) & 255u, fv = (unsigned)(vv >> 8) & 255u;
    int iu1 = iu + 1 < w ? iu + 1 : w - 1, iv1 = iv + 1 < h ? iv + 1 : h - 1;
    const uint8_t *p00 = img + ((size_t)iv * w + iu) * 4, *p10 = img + ((size_t)iv * w + iu1) * 4;
    const uint8_t *p01 = img + ((size_t)iv1 * w + iu) * 4, *p11 = img + ((size_t)iv1 * w + iu1) * 4;
    for (int c = 0; c < 4; c++) {
      // The weights of the four texels add up to 65536, so the final shift by 16 gives back a
      // constant area exactly. Alpha is filtered along with the colours.
      unsigned top = p00[c] * (256u - fu) + p10[c] * fu;
      unsigned bot = p01[c] * (256u - fu) + p11[c] * fu;
      o[c] = (uint8_t)((top * (256u - fv) + bot * fv) >> 16);
    }
  }
}

static void span_portable(uint8_t *dst, const uint8_t *tmp, int n) {
  for (int k = 0; k < n; k++) blend_portable(dst + 3 * k, tmp + 4 * k);
}

// The packed forms of the decal span: the same texels, the 16-bit blend.
static void ground_mmx_span_nearest(uint8_t *dst, uint8_t *tmp, int n, const uint8_t *img, int w, int h, int64_t u,
                                    int64_t v, int64_t du, int64_t dv) {
  gather_span(tmp, n, img, w, h, u, v, du, dv, 0);
  ground_mmx_blend_span(dst, tmp, n);
}
static void ground_mmx_span_bilinear(uint8_t *dst, uint8_t *tmp, int n, const uint8_t *img, int w, int h, int64_t u,
                                     int64_t v, int64_t du, int64_t dv) {
  gather_span(tmp, n, img, w, h, u, v, du, dv, 1);
  ground_mmx_blend_span(dst, tmp, n);
}

static int64_t to_fixed(double v) {
  // NaN and huge values are replaced before the cast, which would be undefined for them. 1e12 *
  // 65536 still fits in 64 bits.
  if (!(v > -1e12)) return (int64_t)-1e12 * 65536;
  if (v > 1e12) return (int64_t)1e12 * 65536;
  return (int64_t)floor(v * 65536.0);
}

void ground_raster_decal(uint8_t *out, int dim, const Decal *d, const float corners[4][2]) {
  if (!d->image || d->image_width < 1 || d->image_height < 1) return;
  int w = d->image_width, h = d->image_height;
  // texel per pixel from the two image edges out of corner 0
  double e1x = (corners[1][0] - corners[0][0]) / w, e1y = (corners[1][1] - corners[0][1]) / w;
  // Corner 1 ends the image's u edge and corner 3 its v edge. These vectors are pixels per texel,
  // and the inverse of their matrix gives the texel steps per pixel used below.
  double e2x = (corners[3][0] - corners[0][0]) / h, e2y = (corners[3][1] - corners[0][1]) / h;
  double det = e1x * e2y - e2x * e1y;
  // Rejects decals squeezed to a line or a point, which have no inverse, and NaN corners as well.
  if (!(fabs(det) > 1e-12)) return;
  double dudx = e2y / det, dudy = -e2x / det, dvdx = -e1y / det, dvdy = e1x / det;
  int level = 0, lw = w, lh = h;
  // A level is dropped while a step of one pixel moves two texels or more. A 64 x 64 image on 32 x
  // 32 pixels steps by 2, whose square 4 passes the test once, and at level 1 it steps by 1.
  while ((dudx * dudx + dvdx * dvdx >= 4.0 || dudy * dudy + dvdy * dvdy >= 4.0) && lw >= 2 && lh >= 2) {
    level++;
    lw /= 2;
    lh /= 2;
    dudx *= 0.5; dudy *= 0.5; dvdx *= 0.5; dvdy *= 0.5;
  }
  int mw = w, mh = h;
  const uint8_t *img = mip_level(d->image, &mw, &mh, level);
  // Filtering is used when the image is enlarged along at least one pixel axis; a step of exactly
  // 1 takes the nearest texel.
  int bilinear = dudx * dudx + dvdx * dvdx < 1.0 || dudy * dudy + dvdy * dvdy < 1.0;

  float top = corners[0][1], bottom = corners[0][1];
  for (int k = 1; k < 4; k++) {
    if (corners[k][1] < top) top = corners[k][1];
    if (corners[k][1] > bottom) bottom = corners[k][1];
  }
  if (!(top > -1e9f) || !(bottom < 1e9f)) return;
  // Selects the rows whose centres lie below top and not past bottom. A decal from 2.5 to 6.5
  // fills rows 3 to 6, so one that ends at 2.5 and its neighbour don't blend the same row twice.
  int y0 = (int)floorf(top - 0.5f) + 1, y1 = (int)floorf(bottom - 0.5f);
  if (y0 < 0) y0 = 0;
  if (y1 > dim - 1) y1 = dim - 1;
  // Room for one span of RGBA texels. A span is at most dim pixels, so dim must not be above 1024.
  uint8_t tmp[4 * 1024];
  for (int y = y0; y <= y1; y++) {
    double yc = y + 0.5, xl = 1e30, xr = -1e30;
    // The shape is convex, so the lowest and highest edge crossings at the row's centre bound the
    // span. Horizontal edges are skipped to avoid a division by zero, and the edges next to them
    // supply their end points.
    for (int k = 0; k < 4; k++) {
      const float *a = corners[k], *b = corners[(k + 1) & 3];
      double ya = a[1], yb = b[1];
      if (ya == yb) continue;
      double lo = ya < yb ? ya : yb, hi = ya < yb ? yb : ya;
      if (yc < lo || yc > hi) continue;
      double x = a[0] + (yc - ya) * (b[0] - a[0]) / (yb - ya);
      if (x < xl) xl = x;
      if (x > xr) xr = x;
    }
    if (xl > xr) continue;
    // xb is exclusive. Crossings at 2.5 and 5.5 give pixels 2 to 4, so decals that share an
    // upright edge don't both draw the pixels on it.
    int xa = (int)ceil(xl - 0.5), xb = (int)ceil(xr - 0.5);
    if (xa < 0) xa = 0;
    if (xb > dim) xb = dim;
    if (xa >= xb) continue;
    // Measured from corner 0, which is texel (0, 0), to the first pixel centre left after
    // clipping. The texture therefore doesn't shift when the decal sticks out of the target.
    double rx = xa + 0.5 - corners[0][0], ry = yc - corners[0][1];
    int64_t u = to_fixed(dudx * rx + dudy * ry), v = to_fixed(dvdx * rx + dvdy * ry);
    int64_t du = to_fixed(dudx), dv = to_fixed(dvdx);
    uint8_t *dst = out + ((size_t)y * dim + xa) * 3;
    int n = xb - xa;
    if (ground_mmx) {
      if (bilinear) ground_mmx_span_bilinear(dst, tmp, n, img, mw, mh, u, v, du, dv);
      else ground_mmx_span_nearest(dst, tmp, n, img, mw, mh, u, v, du, dv);
    } else {
      gather_span(tmp, n, img, mw, mh, u, v, du, dv, bilinear);
      span_portable(dst, tmp, n);
    }
  }
}

static void compose_shading(const Terrain *t, int x, int z, int size, uint8_t *out) {
  int dim = t->texture_dim, n = t->verts_per_side;
  // Cells per pixel with 8 fraction bits, at two cells per tile-map entry. Size 1 on 256 pixels
  // gives a step of 2, so the row crosses 512 / 256 = 2 cells.
  int step = size * 2 * 65536 / dim / 256;
  // The last position just before the final vertex. With n = 513 it lies in cell 511 with fraction
  // 255, so reading the next vertex or the next row stays inside the shading array.
  int lim = (n - 1) * 256 - 1;
  const uint8_t *sh = t->shading;
  uint16_t vert[3 * 1040];
  for (int py = 0; py < dim; py++) {
    int pz = z * 2 * 256 + py * step;
    if (pz > lim) pz = lim;
    int iz = pz >> 8;
    unsigned fz = (unsigned)pz & 255u;
    const uint8_t *r0 = sh + (size_t)iz * n * 3, *r1 = r0 + (size_t)n * 3;
    uint8_t *row = out + (size_t)py * dim * 3;
    int px0 = x * 2 * 256;
    if (px0 > lim) px0 = lim;
    if (ground_mmx) {
      // vertical blend of the vertex columns the row touches, then the packed loop
      int c0 = px0 >> 8;
      int last = px0 + (dim - 1) * step;
      if (last > lim) last = lim;
      int c1 = (last >> 8) + 1;
      if (c1 - c0 + 1 > 1040) c1 = c0 + 1039;
      for (int c = c0; c <= c1; c++)
        for (int ch = 0; ch < 3; ch++)
          vert[3 * (c - c0) + ch] = (uint16_t)(r0[3 * c + ch] * (256u - fz) + r1[3 * c + ch] * fz);
      ground_mmx_row_bilinear(row, dim, vert, px0 - c0 * 256, step, lim - c0 * 256);
      continue;
    }
    for (int k = 0; k < dim; k++) {
      int p = x * 2 * 256 + k * step;
      if (p > lim) p = lim;
      int ix = p >> 8;
      unsigned fx = (unsigned)p & 255u;
      for (int ch = 0; ch < 3; ch++) {
        // The weights add up to 65536 and the shift by 23 takes off 7 bits more, so a stored 128
        // leaves a colour unchanged and 255 nearly doubles it. The largest product, 255 * 255 *
        // 65536, still fits in 32 bits.
        uint32_t sum = r0[3 * ix + ch] * (256u - fx) * (256u - fz) + r0[3 * ix + 3 + ch] * fx * (256u - fz) +
                       r1[3 * ix + ch] * (256u - fx) * fz + r1[3 * ix + 3 + ch] * fx * fz;
        uint32_t v = (uint32_t)row[3 * k + ch] * sum >> 23;
        row[3 * k + ch] = (uint8_t)(v > 255u ? 255u : v);
      }
    }
  }
}

void ground_compose_pixels(Terrain *t, int x, int z, int size, uint8_t *out) {
  int dim = t->texture_dim, r = 1 << t->levels;
  if (size < 1 || dim < 1) return;
  memset(out, 0, (size_t)dim * dim * 3);
  for (int i = 0; i < size; i++) {
    // Neighbouring tiles share their bounds, so no gaps appear: size 3 on 8 pixels gives 0-2, 2-5
    // and 5-8. With more tiles than pixels some ranges are empty and are skipped.
    int py0 = i * dim / size, py1 = (i + 1) * dim / size;
    if (py0 == py1) continue;
    int mz = clampi(z + i, 0, r - 1);
    for (int j = 0; j < size; j++) {
      int px0 = j * dim / size, px1 = (j + 1) * dim / size;
      if (px0 == px1) continue;
      int mx = clampi(x + j, 0, r - 1);
      int tile = t->tile_map ? t->tile_map[mz * r + mx] : 0;
      const uint8_t *px = tile < t->tile_count ? t->tile_pixels[tile] : nullptr;
      if (px && t->tile_widths[tile] > 0 && t->tile_heights[tile] > 0)
        draw_tile(out, dim, px0, px1, py0, py1, px, t->tile_widths[tile], t->tile_heights[tile]);
      else
        fill_placeholder_square(out, dim, px0, px1, py0, py1);
    }
  }
  t->decals_composed += size * size;

  if (t->decals.data && t->decals.count > 0) {
    float ds = t->double_spacing;
    float wx0 = (float)x * ds, wz0 = (float)z * ds, extent = (float)size * ds;
    // The query works in world units, double_spacing per tile-map entry. Decals are blended in
    // list order, so later entries cover earlier ones.
    const GrowVec *list = decal_grid_query(t, wx0, wz0, wx0 + extent, wz0 + extent);
    t->decals_composed += list->count;
    float scale = (float)dim / extent;
    for (int k = 0; k < list->count; k++) {
      int idx = ((const int32_t *)list->data)[k];
      if (idx < 0 || idx >= t->decals.count) continue;
      const Decal *d = &((const Decal *)t->decals.data)[idx];
      if (!d->image) continue;
      float sa = d->size * d->aspect, s = d->size;
      // (xa, za) points along the image's width and (xb, zb) along its height. Going back half of
      // each from the centre gives corner 0, and the order of wc is the one ground_raster_decal
      // expects. Unrotated, size 10 and aspect 2 at (100, 50) run from (90, 45) to (110, 55).
      float xa = d->cos_angle, za = -d->sin_angle, xb = d->sin_angle, zb = d->cos_angle;
      float ox = d->x - xa * sa * 0.5f - xb * s * 0.5f, oz = d->z - za * sa * 0.5f - zb * s * 0.5f;
      float wc[4][2] = {{ox, oz}, {ox + xa * sa, oz + za * sa}, {ox + xa * sa + xb * s, oz + za * sa + zb * s},
                        {ox + xb * s, oz + zb * s}};
      float corners[4][2];
      for (int c = 0; c < 4; c++) {
        corners[c][0] = (wc[c][0] - wx0) * scale;
        corners[c][1] = (wc[c][1] - wz0) * scale;
      }
      ground_raster_decal(out, dim, d, corners);
    }
  }
  // Comes last, so that the shading falls on tiles and decals alike.
  if (t->shading) compose_shading(t, x, z, size, out);
}

// ---- placeholders and low-detail textures --------------------------------------------

static void build_rgb_mips(uint8_t *buf, int w, int h) {
  uint8_t *src = buf;
  while (w > 1 || h > 1) {
    // Each level is written directly behind its source, the layout that upload_chain walks
    // through, so buf must have room for the full chain.
    int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    uint8_t *dst = src + (size_t)w * h * 3;
    for (int y = 0; y < nh; y++)
      for (int x = 0; x < nw; x++) {
        // Once a side has shrunk to 1, its single row or column is read twice, which keeps the sum
        // at four samples.
        int x1 = w > 1 ? 2 * x + 1 : 2 * x, y1 = h > 1 ? 2 * y + 1 : 2 * y;
        for (int c = 0; c < 3; c++) {
          unsigned s = src[((size_t)(2 * y) * w + 2 * x) * 3 + c] + src[((size_t)(2 * y) * w + x1) * 3 + c] +
                       src[((size_t)y1 * w + 2 * x) * 3 + c] + src[((size_t)y1 * w + x1) * 3 + c];
          dst[((size_t)y * nw + x) * 3 + c] = (uint8_t)(s >> 2);
        }
      }
    src = dst;
    w = nw;
    h = nh;
  }
}

void ground_build_rgb_mips(uint8_t *buf, int w, int h) { build_rgb_mips(buf, w, h); }

void ground_placeholder_pixels(uint8_t *out, int dim, int cell, int brightness) {
  if (cell < 1) cell = 1;
  uint8_t on = (uint8_t)(255 * brightness / 255);
  for (int y = 0; y < dim; y++)
    for (int x = 0; x < dim; x++) {
      uint8_t v = ((x / cell) ^ (y / cell)) & 1 ? on : 0;
      uint8_t *p = &out[((size_t)y * dim + x) * 3];
      p[0] = p[1] = p[2] = v;
    }
  build_rgb_mips(out, dim, dim);
}

int ground_low_detail_side(const Terrain *t, int a) {
  // The cells left from this texture's start plus a border of 32 on both sides, rounded up to a
  // power of two of at most 512. With levels 8, texture 0 needs 576 and gets 512, and texture 1
  // needs 128 and gets 128.
  int need = 2 * (1 << t->levels) - 448 * a + 64, side = 1;
  while (side < need && side < 512) side <<= 1;
  return side;
}

void ground_low_detail_pixels(const Terrain *t, int a, int b, uint8_t *out) {
  int sx = ground_low_detail_side(t, a), sz = ground_low_detail_side(t, b), n = t->verts_per_side;
  for (int v = 0; v < sz; v++) {
    // Texel 32 holds the texture's first own vertex, 448 * b. The texels before it repeat the
    // neighbour's shading so that filtering shows no seam, and beyond the field the edge vertex is
    // repeated.
    int j = clampi(448 * b - 32 + v, 0, n - 1);
    for (int u = 0; u < sx; u++) {
      int i = clampi(448 * a - 32 + u, 0, n - 1);
      memcpy(&out[((size_t)v * sx + u) * 3], &t->shading[((size_t)j * n + i) * 3], 3);
    }
  }
  build_rgb_mips(out, sx, sz);
}

void ground_update_shading_textures(Terrain *t, int count) {
  if (!t->heights || (t->render_method != 2 && t->render_method != 3)) return;
  int n = t->low_detail_per_side, total = n * n;
  if (!t->low_detail_dirty || total <= 0) return;
  if (count <= 0) count = total;
  int done = 0;
  for (int step = 0; step < total && done < count; step++) {
    // The position is kept between calls, so with a small count the search goes on where it
    // stopped and all textures get their turn. One call looks at each texture once at most.
    int k = t->low_detail_next;
    t->low_detail_next = (k + 1) % total;
    if (!(t->low_detail_dirty[k >> 5] & (1u << (k & 31)))) continue;
    t->low_detail_dirty[k >> 5] &= ~(1u << (k & 31));
    int a = k % n, b = k / n;
    // The composed textures have this shading drawn into them, so they must be flagged again. They
    // pick up the new texels when ground_update_textures next composes them.
    ground_flag_cells(t, 448 * a, 448 * b, 448 * (a + 1), 448 * (b + 1));
    ground_low_detail_pixels(t, a, b, t->compose_scratch);
    if (t->low_detail_textures)
      ground_upload_low_detail(t, t->low_detail_textures[k], ground_low_detail_side(t, a), ground_low_detail_side(t, b));
    done++;
  }
}
