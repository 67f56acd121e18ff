// Stand-in: GL capabilities and shaders.
#include "core/gl/gl.h"
int gl_has_fbo, gl_has_fragment_shader, gl_has_vertex_shader, gl_has_generate_mipmap, shader_use;
void gl_ext_init(void) {}
int shaders_init(void) { return 0; }
