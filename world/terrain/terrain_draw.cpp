// Terrain drawing: the level-of-detail walk's fans sent to GL, each bound to
// the ground texture of its node (window slot or shading block).
#include <GL/gl.h>
#include "platform/wexo.h"
#include "shell/shell.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_local.h"
#include "world/terrain/terrain_lod_local.h"

static GLuint bound_texture;
static int bound_level = -1;

static float fan_xyz[TERRAIN_FAN_MAX * 3];
static float fan_st[TERRAIN_FAN_MAX * 2];

// Fans of one texture gathered as triangles and sent in one draw: each draw call has a
// fixed cost in a software renderer, and a fan holds only a few triangles.
enum { BATCH_MAX = 3 * 1024 };
static float batch_xyz[BATCH_MAX * 3];
static float batch_st[BATCH_MAX * 2];
static int batch_count;

static void batch_flush(void) {
  if (batch_count > 0) glDrawArrays(GL_TRIANGLES, 0, batch_count);
  batch_count = 0;
}

static void terrain_bind_node_texture(Terrain *t, int l, int x, int z, int tl) {
  int L = t->levels;
  GLuint tex;
  if (tl < GROUND_BLOCK_LEVEL) {
    int xs = (x << (L - l)) >> tl, zs = (z << (L - l)) >> tl;
    int ox = ground_window_origin(t, tl, t->camera_cell_x), oz = ground_window_origin(t, tl, t->camera_cell_z);
    tex = t->slot_textures[tl][(zs - oz) & 3][(xs - ox) & 3];
  } else {
    int m = 1 << (L - 6);
    int bx = clampi((x << (L - l)) >> 6, 0, m - 1), bz = clampi((z << (L - l)) >> 6, 0, m - 1);
    tex = t->shading_block_textures ? t->shading_block_textures[bz * m + bx] : 0;
  }
  if (tex == bound_texture && tl == bound_level) return;
  if (!no_vertex_arrays) batch_flush();  // the gathered fans are drawn with the old texture
  bound_texture = tex;
  bound_level = tl;
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Fills the fan buffers: positions, texture coordinates over the node's texture.
static void fan_vertices(const Terrain *t, const TerrainFan *f) {
  int span = 2 << f->tex_level;  // cells per texture
  int bx = f->col[0] & ~(span - 1), bz = f->row[0] & ~(span - 1);
  float inv = 1.0f / (float)span;
  int n = t->verts_per_side;
  for (int k = 0; k < f->count; k++) {
    int c = f->col[k], r = f->row[k];
    fan_xyz[3 * k] = (float)c * t->spacing;
    fan_xyz[3 * k + 1] = t->heights[(size_t)clampi(r, 0, n - 1) * n + clampi(c, 0, n - 1)];
    fan_xyz[3 * k + 2] = (float)r * t->spacing;
    fan_st[2 * k] = (float)(c - bx) * inv;
    fan_st[2 * k + 1] = (float)(r - bz) * inv;
  }
}

static void terrain_fan_immediate(Terrain *t, const TerrainFan *f) {
  fan_vertices(t, f);
  glBegin(GL_TRIANGLE_FAN);
  for (int k = 0; k < f->count; k++) {
    glTexCoord2fv(&fan_st[2 * k]);
    glVertex3fv(&fan_xyz[3 * k]);
  }
  glEnd();
}

// The fan as the triangles (0, k, k + 1) GL would make of it, in the same order.
static void terrain_fan_arrays(Terrain *t, const TerrainFan *f) {
  fan_vertices(t, f);
  int n = 3 * (f->count - 2);
  if (n <= 0) return;
  if (batch_count + n > BATCH_MAX) batch_flush();
  for (int k = 1; k + 1 < f->count; k++) {
    const int v[3] = {0, k, k + 1};
    for (int i = 0; i < 3; i++, batch_count++) {
      for (int c = 0; c < 3; c++) batch_xyz[3 * batch_count + c] = fan_xyz[3 * v[i] + c];
      for (int c = 0; c < 2; c++) batch_st[2 * batch_count + c] = fan_st[2 * v[i] + c];
    }
  }
}

static void draw_fan(Terrain *t, const TerrainFan *f, void *) {
  terrain_bind_node_texture(t, f->level, f->x, f->z, f->tex_level);
  if (no_vertex_arrays) terrain_fan_immediate(t, f);
  else terrain_fan_arrays(t, f);
}

void terrain_draw(Terrain *t) {
  if (!t->heights || !t->lod_active) return;
  if (!wexo_gl_ready()) {
    terrain_lod_prepare(t);
    t->draw_count = t->draw_count >= 2147483647 ? 1 : t->draw_count + 1;
    return;
  }
  bound_texture = 0;
  bound_level = -1;
  glColor4f(1, 1, 1, 1);
  if (!no_vertex_arrays) {
    glVertexPointer(3, GL_FLOAT, 0, batch_xyz);
    glTexCoordPointer(2, GL_FLOAT, 0, batch_st);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  terrain_lod_prepare(t);
  batch_count = 0;
  terrain_lod_walk(t, draw_fan, nullptr);
  if (!no_vertex_arrays) batch_flush();
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  t->draw_count = t->draw_count >= 2147483647 ? 1 : t->draw_count + 1;
}
