// GL capabilities and shader programs.
#ifndef CORE_GL_H
#define CORE_GL_H

extern int gl_has_fbo;
extern int gl_has_fragment_shader;
extern int gl_has_vertex_shader;
extern int gl_has_generate_mipmap;
extern int shader_use;

// Fills the capability state from the current context (logs the GL strings).
void gl_ext_init(void);
// Builds the shader programs; 1 on success.
int shaders_init(void);

#endif
