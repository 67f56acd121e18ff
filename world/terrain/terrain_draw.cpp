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
static uint8_t fan_rgba[TERRAIN_FAN_MAX * 4];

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

static void terrain_fan_arrays(Terrain *t, const TerrainFan *f) {
  fan_vertices(t, f);
  glDrawArrays(GL_TRIANGLE_FAN, 0, f->count);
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
    for (int k = 0; k < TERRAIN_FAN_MAX * 4; k++) fan_rgba[k] = 255;
    glVertexPointer(3, GL_FLOAT, 0, fan_xyz);
    glTexCoordPointer(2, GL_FLOAT, 0, fan_st);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, fan_rgba);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  terrain_lod_prepare(t);
  terrain_lod_walk(t, draw_fan, nullptr);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  t->draw_count = t->draw_count >= 2147483647 ? 1 : t->draw_count + 1;
}
