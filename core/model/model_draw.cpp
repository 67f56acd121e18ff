// Model drawing: materials, the two passes, display lists, arrays and immediate calls.
#include <math.h>

#include "core/gl/gl.h"
#include "core/model/model.h"
#include "platform/wexo.h"
#include "shell/shell.h"

// Draws model parts through OpenGL and keeps the counts of what was drawn. Opaque and reflective
// parts are drawn by separate calls, each of which picks a level of detail, walks its parts, skins
// them if asked and hands them to model_draw_part. That function chooses a display list, immediate
// calls or vertex arrays, and all three draw the closed shells first, optionally culled, then the
// remaining triangles. The static helpers set and restore GL client and culling state, so each
// begin needs its matching end.
int32_t model_vertices_drawn;
int32_t model_triangles_drawn;

namespace {

// Tangents go to texture unit 1 only when the shader programs use them.
int tangents_wanted() {
  return gl_has_fragment_shader && gl_texture_units > 1 && gl_procs.ActiveTextureARB &&
         gl_procs.ClientActiveTextureARB && gl_procs.MultiTexCoord3fvARB;
}

void set_material(const Model *p) {
  glMaterialfv(GL_FRONT, GL_SPECULAR, p->specular);
  // Shininess below 0.125, negative values included, is raised to 0.125 before it reaches GL.
  glMaterialf(GL_FRONT, GL_SHININESS, p->shininess > 0.125f ? p->shininess : 0.125f);
}

}  // namespace

// The closed shells' triangles (range 0) or the others (range 1) of the drawing order.
static void draw_range(const Model *p, int range) {
  const int closed = p->closed_triangles, T = p->triangle_count;
  int first = range ? closed : 0, count = range ? T - closed : closed;
  if (count > 0) glDrawElements(GL_TRIANGLES, 3 * count, GL_UNSIGNED_INT, p->draw_indices + 3 * first);
}

// Leaves texture unit 1 active when tan is set, and arrays_end relies on that. Pass the same tan
// to both.
static void arrays_begin(const Model *p, int tan) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, p->positions);
  glNormalPointer(GL_FLOAT, 0, p->normals);
  glTexCoordPointer(2, GL_FLOAT, 0, p->uvs);
  if (tan) {
    gl_procs.ActiveTextureARB(GL_TEXTURE1_ARB);
    gl_procs.ClientActiveTextureARB(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, 0, p->tangents);
  }
}

static void arrays_end(int tan) {
  if (tan) {
    // Unit 1 is still active here, so this switches off the tangent array. Only after returning to
    // unit 0 does the same call below reach the ordinary texture coordinates.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_procs.ActiveTextureARB(GL_TEXTURE0_ARB);
    gl_procs.ClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Culling on around the closed shells' draw when the caller asks for it; 1 when it
// was switched on here (and must be switched off after).
static int cull_begin(const Model *p) {
  // If culling is already on, 0 is returned and the caller's setting stays in force for both
  // ranges.
  if (!model_cull_closed || p->closed_triangles <= 0 || glIsEnabled(GL_CULL_FACE)) return 0;
  glEnable(GL_CULL_FACE);
  return 1;
}

int model_cull_closed;

// glDrawElements reads the arrays while the list is compiled, so later changes to them don't show
// in it. Parts whose arrays are rewritten must therefore stay without a list. A part that already
// has one is left alone.
void model_compile_part(Model *p) {
  if (!p || !wexo_gl_ready() || p->display_list) return;
  // two lists, the closed shells and the rest, so that culling can be set between them
  GLuint list = glGenLists(2);
  if (!list) return;
  int tan = tangents_wanted();
  for (int range = 0; range < 2; range++) {
    glNewList(list + range, GL_COMPILE);
    arrays_begin(p, tan);
    draw_range(p, range);
    arrays_end(tan);
    glEndList();
  }
  p->display_list = list;
}

void model_delete_list(Model *p) {
  if (p && p->display_list && wexo_gl_ready()) glDeleteLists(p->display_list, 2);
  // Cleared even without a GL context, so the part never keeps a stale list number.
  if (p) p->display_list = 0;
}

void model_draw_arrays(const Model *p) {
  if (!wexo_gl_ready() || !p || p->triangle_count <= 0) return;
  int tan = tangents_wanted();
  arrays_begin(p, tan);
  int culled = cull_begin(p);
  draw_range(p, 0);
  if (culled) glDisable(GL_CULL_FACE);
  draw_range(p, 1);
  arrays_end(tan);
}

void model_draw_immediate(const Model *p) {
  if (!wexo_gl_ready() || !p) return;
  int tan = tangents_wanted();
  // as the arrays: the closed shells (culled when asked), then the rest
  const int closed = p->closed_triangles, T = p->triangle_count;
  int culled = cull_begin(p);
  for (int pass = 0; pass < 2; pass++) {
    int from = pass ? closed : 0, to = pass ? T : closed;
    // Must stand before the empty-range test: when every triangle is closed the second pass draws
    // nothing, and culling would otherwise stay on.
    if (pass && culled) glDisable(GL_CULL_FACE);
    if (from >= to) continue;
    glBegin(GL_TRIANGLES);
    for (int i = 3 * from; i < 3 * to; i++) {
      uint32_t v = p->draw_indices[i];
      if (tan) gl_procs.MultiTexCoord3fvARB(GL_TEXTURE1_ARB, p->tangents + 3 * v);
      glNormal3fv(p->normals + 3 * v);
      glTexCoord2fv(p->uvs + 2 * v);
      // Comes last because glVertex emits the vertex with the normal and texture coordinates
      // current at that moment.
      glVertex3fv(p->positions + 3 * v);
    }
    glEnd();
  }
}

void model_draw_part(const Model *p) {
  if (!p) return;
  // Counted before the context check, so the statistics also grow when nothing can be drawn.
  // Culled triangles count too.
  model_vertices_drawn += p->vertex_count;
  model_triangles_drawn += p->triangle_count;
  if (!wexo_gl_ready()) return;
  if (p->display_list) {
    int culled = cull_begin(p);
    glCallList(p->display_list);
    if (culled) glDisable(GL_CULL_FACE);
    glCallList(p->display_list + 1);
  } else if (no_vertex_arrays) {
    model_draw_immediate(p);
  } else {
    model_draw_arrays(p);
  }
}

// Reads indices, not draw_indices, as the grouping by shells doesn't matter for outlines. An edge
// shared by two triangles is drawn twice, and the statistics are not touched.
void model_draw_wire(const Model *p) {
  if (!wexo_gl_ready() || !p) return;
  for (int i = 0; i < p->triangle_count; i++) {
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 3; k++) glVertex3fv(p->positions + 3 * p->indices[3 * i + k]);
    glEnd();
  }
}

void model_draw(Model *m, const float pos[3], const float eye[3], const float (*pivots)[3],
                const float (*translations)[3], const float (*rotations)[9], int bones) {
  if (!m || !wexo_gl_ready()) return;
  for (Model *p = model_select_lod(m, pos, eye); p; p = p->next_part) {
    // Tests shininess rather than reflective, because the head's reflective flag covers the whole
    // file and may be set on an opaque head. Opaque parts behind the first reflective one are not
    // drawn by this call.
    if (p->shininess == -1.0f) break;
    set_material(p);
    // Has to precede the draw, which reads the arrays skinning rewrites. The plain variant passes
    // 0 bones, so its null pointers never get here.
    if (bones >= 1) model_skin(p, pivots, translations, rotations, bones);
    model_draw_part(p);
  }
}

void model_draw_plain(Model *m, const float pos[3], const float eye[3]) {
  model_draw(m, pos, eye, nullptr, nullptr, nullptr, 0);
}

void model_draw_reflective(Model *m, const float pos[3], const float eye[3], const float rot[9],
                           const float (*pivots)[3], const float (*translations)[3],
                           const float (*rotations)[9], int bones) {
  if (!m || !wexo_gl_ready()) return;
  float to_model[3] = {pos[0] - eye[0], pos[1] - eye[1], pos[2] - eye[2]};
  for (Model *p = model_select_lod(m, pos, eye); p; p = p->next_part) {
    // Skips instead of stopping, so reflective parts are found anywhere in the chain.
    if (p->shininess != -1.0f) continue;
    if (bones >= 1) model_skin(p, pivots, translations, rotations, bones);
    // Overwrites the part's uvs for this view on each draw, which is why such parts get no display
    // list when there are no fragment shaders.
    if (!gl_has_fragment_shader) model_env_coords(p, rot, to_model);
    const float a = p->specular[3];
    // The fourth specular component scales the colour while alpha stays 1: strength 0.5 with a red
    // of 0.8 gives 0.4.
    glColor4f(a * p->specular[0], a * p->specular[1], a * p->specular[2], 1.0f);
    model_draw_part(p);
  }
}

void model_draw_reflective_plain(Model *m, const float pos[3], const float eye[3],
                                 const float rot[9]) {
  model_draw_reflective(m, pos, eye, rot, nullptr, nullptr, nullptr, 0);
}
