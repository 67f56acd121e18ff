// Driver identification, extension flags and entry points.
#include <string.h>

#include "core/gl/gl.h"
#include "platform/wexo.h"

const char *gl_vendor = "NULL";
const char *gl_renderer = "NULL";
const char *gl_version = "NULL";
const char *gl_extensions = "NULL";

int gl_has_generate_mipmap, gl_has_fbo, gl_has_multitexture, gl_has_fragment_shader,
    gl_has_vertex_shader;
int gl_texture_units = 1;
GlProcs gl_procs;

// Each strstr hit counts only if a blank or an end of the list bounds it on both sides. Searching
// "GL_EXT_texture3D GL_EXT_texture" for "GL_EXT_texture" rejects the first hit, which is followed
// by '3', moves on one byte and accepts the second.
int gl_extension_in(const char *list, const char *name) {
  if (!list || !name || !*name || strchr(name, ' ')) return 0;
  size_t n = strlen(name);
  for (const char *p = list; (p = strstr(p, name)) != nullptr; p++) {
    int starts = p == list || p[-1] == ' ';
    int ends = p[n] == ' ' || p[n] == '\0';
    if (starts && ends) return 1;
  }
  return 0;
}

int gl_has_extension(const char *name) { return gl_extension_in(gl_extensions, name); }

static const char *gl_string(GLenum which) {
  // glGetString returns null on an error; the text put in its place matches none of the extension
  // names tested below.
  const GLubyte *s = glGetString(which);
  return s ? (const char *)s : "NULL";
}

void gl_ext_init(void) {
  // Everything is reset before the context test, so a later call without a context leaves no stale
  // flags or entry points.
  gl_vendor = gl_renderer = gl_version = gl_extensions = "NULL";
  gl_has_generate_mipmap = gl_has_fbo = gl_has_multitexture = 0;
  gl_has_fragment_shader = gl_has_vertex_shader = 0;
  gl_texture_units = 1;
  memset(&gl_procs, 0, sizeof gl_procs);
  if (!wexo_gl_ready()) return;

  gl_vendor = gl_string(GL_VENDOR);
  gl_renderer = gl_string(GL_RENDERER);
  gl_version = gl_string(GL_VERSION);
  gl_extensions = gl_string(GL_EXTENSIONS);
  gl_has_generate_mipmap = gl_has_extension("GL_SGIS_generate_mipmap");
  gl_has_fbo = gl_has_extension("GL_EXT_framebuffer_object");
  gl_has_multitexture = gl_has_extension("GL_ARB_multitexture");
  gl_has_fragment_shader = gl_has_extension("GL_ARB_fragment_shader");
  gl_has_vertex_shader = gl_has_extension("GL_ARB_vertex_shader");

// The prefix is pasted on here: ActiveTextureARB is looked up as "glActiveTextureARB".
#define GL_PROC_FETCH(type, name) gl_procs.name = (type)wexo_gl_proc("gl" #name);
  GL_PROC_LIST(GL_PROC_FETCH)
#undef GL_PROC_FETCH

  if (gl_has_multitexture) {
    // Preset because glGetIntegerv leaves the variable untouched when the query fails.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    gl_texture_units = units > 0 ? units : 1;
    wexo_log("%d texture units\n", gl_texture_units);
  }
}
