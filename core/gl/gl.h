// GL capabilities and shader programs.
//
// gl_ext_init probes the driver once after the window's context exists; the flags tell every
// renderer which path to take. Every feature has a fixed-function fall-back. Without a GL
// context every call here returns its "nothing" value (flags 0, strings "NULL", one texture
// unit, handles 0) and never calls GL.
#ifndef CORE_GL_H
#define CORE_GL_H

#include <GL/gl.h>
#include <GL/glext.h>

// Driver strings as glGetString returns them, or "NULL"; never null pointers.
extern const char *gl_vendor;
extern const char *gl_renderer;
extern const char *gl_version;
extern const char *gl_extensions;

// One flag per extension, from an exact-token search of the extension string.
extern int gl_has_generate_mipmap;   // GL_SGIS_generate_mipmap: automatic ground mipmaps
extern int gl_has_fbo;               // GL_EXT_framebuffer_object: ground textures through FBOs
extern int gl_has_multitexture;      // GL_ARB_multitexture
extern int gl_has_fragment_shader;   // GL_ARB_fragment_shader; also "shader programs in use"
extern int gl_has_vertex_shader;     // GL_ARB_vertex_shader
// 1 unless GL_ARB_multitexture is present (then GL_MAX_TEXTURE_UNITS_ARB). Normal maps
// need more than 1 unit, specular maps more than 2.
extern int gl_texture_units;

// The entry points of GL_ARB_multitexture, GL_EXT_framebuffer_object, GL_ARB_shader_objects
// and GL_ARB_vertex_shader, fetched whatever the extension string says; a missing one is
// null. Called as gl_procs.ActiveTextureARB(GL_TEXTURE1_ARB).
#define GL_PROC_LIST(X) \
  /* GL_ARB_multitexture */ \
  X(PFNGLACTIVETEXTUREARBPROC, ActiveTextureARB) \
  X(PFNGLCLIENTACTIVETEXTUREARBPROC, ClientActiveTextureARB) \
  X(PFNGLMULTITEXCOORD1DARBPROC, MultiTexCoord1dARB) \
  X(PFNGLMULTITEXCOORD1DVARBPROC, MultiTexCoord1dvARB) \
  X(PFNGLMULTITEXCOORD1FARBPROC, MultiTexCoord1fARB) \
  X(PFNGLMULTITEXCOORD1FVARBPROC, MultiTexCoord1fvARB) \
  X(PFNGLMULTITEXCOORD1IARBPROC, MultiTexCoord1iARB) \
  X(PFNGLMULTITEXCOORD1IVARBPROC, MultiTexCoord1ivARB) \
  X(PFNGLMULTITEXCOORD1SARBPROC, MultiTexCoord1sARB) \
  X(PFNGLMULTITEXCOORD1SVARBPROC, MultiTexCoord1svARB) \
  X(PFNGLMULTITEXCOORD2DARBPROC, MultiTexCoord2dARB) \
  X(PFNGLMULTITEXCOORD2DVARBPROC, MultiTexCoord2dvARB) \
  X(PFNGLMULTITEXCOORD2FARBPROC, MultiTexCoord2fARB) \
  X(PFNGLMULTITEXCOORD2FVARBPROC, MultiTexCoord2fvARB) \
  X(PFNGLMULTITEXCOORD2IARBPROC, MultiTexCoord2iARB) \
  X(PFNGLMULTITEXCOORD2IVARBPROC, MultiTexCoord2ivARB) \
  X(PFNGLMULTITEXCOORD2SARBPROC, MultiTexCoord2sARB) \
  X(PFNGLMULTITEXCOORD2SVARBPROC, MultiTexCoord2svARB) \
  X(PFNGLMULTITEXCOORD3DARBPROC, MultiTexCoord3dARB) \
  X(PFNGLMULTITEXCOORD3DVARBPROC, MultiTexCoord3dvARB) \
  X(PFNGLMULTITEXCOORD3FARBPROC, MultiTexCoord3fARB) \
  X(PFNGLMULTITEXCOORD3FVARBPROC, MultiTexCoord3fvARB) \
  X(PFNGLMULTITEXCOORD3IARBPROC, MultiTexCoord3iARB) \
  X(PFNGLMULTITEXCOORD3IVARBPROC, MultiTexCoord3ivARB) \
  X(PFNGLMULTITEXCOORD3SARBPROC, MultiTexCoord3sARB) \
  X(PFNGLMULTITEXCOORD3SVARBPROC, MultiTexCoord3svARB) \
  X(PFNGLMULTITEXCOORD4DARBPROC, MultiTexCoord4dARB) \
  X(PFNGLMULTITEXCOORD4DVARBPROC, MultiTexCoord4dvARB) \
  X(PFNGLMULTITEXCOORD4FARBPROC, MultiTexCoord4fARB) \
  X(PFNGLMULTITEXCOORD4FVARBPROC, MultiTexCoord4fvARB) \
  X(PFNGLMULTITEXCOORD4IARBPROC, MultiTexCoord4iARB) \
  X(PFNGLMULTITEXCOORD4IVARBPROC, MultiTexCoord4ivARB) \
  X(PFNGLMULTITEXCOORD4SARBPROC, MultiTexCoord4sARB) \
  X(PFNGLMULTITEXCOORD4SVARBPROC, MultiTexCoord4svARB) \
  /* GL_EXT_framebuffer_object */ \
  X(PFNGLISRENDERBUFFEREXTPROC, IsRenderbufferEXT) \
  X(PFNGLBINDRENDERBUFFEREXTPROC, BindRenderbufferEXT) \
  X(PFNGLDELETERENDERBUFFERSEXTPROC, DeleteRenderbuffersEXT) \
  X(PFNGLGENRENDERBUFFERSEXTPROC, GenRenderbuffersEXT) \
  X(PFNGLRENDERBUFFERSTORAGEEXTPROC, RenderbufferStorageEXT) \
  X(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, GetRenderbufferParameterivEXT) \
  X(PFNGLISFRAMEBUFFEREXTPROC, IsFramebufferEXT) \
  X(PFNGLBINDFRAMEBUFFEREXTPROC, BindFramebufferEXT) \
  X(PFNGLDELETEFRAMEBUFFERSEXTPROC, DeleteFramebuffersEXT) \
  X(PFNGLGENFRAMEBUFFERSEXTPROC, GenFramebuffersEXT) \
  X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, CheckFramebufferStatusEXT) \
  X(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, FramebufferTexture1DEXT) \
  X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, FramebufferTexture2DEXT) \
  X(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, FramebufferTexture3DEXT) \
  X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, FramebufferRenderbufferEXT) \
  X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, GetFramebufferAttachmentParameterivEXT) \
  X(PFNGLGENERATEMIPMAPEXTPROC, GenerateMipmapEXT) \
  /* GL_ARB_shader_objects */ \
  X(PFNGLDELETEOBJECTARBPROC, DeleteObjectARB) \
  X(PFNGLGETHANDLEARBPROC, GetHandleARB) \
  X(PFNGLDETACHOBJECTARBPROC, DetachObjectARB) \
  X(PFNGLCREATESHADEROBJECTARBPROC, CreateShaderObjectARB) \
  X(PFNGLSHADERSOURCEARBPROC, ShaderSourceARB) \
  X(PFNGLCOMPILESHADERARBPROC, CompileShaderARB) \
  X(PFNGLCREATEPROGRAMOBJECTARBPROC, CreateProgramObjectARB) \
  X(PFNGLATTACHOBJECTARBPROC, AttachObjectARB) \
  X(PFNGLLINKPROGRAMARBPROC, LinkProgramARB) \
  X(PFNGLUSEPROGRAMOBJECTARBPROC, UseProgramObjectARB) \
  X(PFNGLVALIDATEPROGRAMARBPROC, ValidateProgramARB) \
  X(PFNGLUNIFORM1FARBPROC, Uniform1fARB) \
  X(PFNGLUNIFORM2FARBPROC, Uniform2fARB) \
  X(PFNGLUNIFORM3FARBPROC, Uniform3fARB) \
  X(PFNGLUNIFORM4FARBPROC, Uniform4fARB) \
  X(PFNGLUNIFORM1IARBPROC, Uniform1iARB) \
  X(PFNGLUNIFORM2IARBPROC, Uniform2iARB) \
  X(PFNGLUNIFORM3IARBPROC, Uniform3iARB) \
  X(PFNGLUNIFORM4IARBPROC, Uniform4iARB) \
  X(PFNGLUNIFORM1FVARBPROC, Uniform1fvARB) \
  X(PFNGLUNIFORM2FVARBPROC, Uniform2fvARB) \
  X(PFNGLUNIFORM3FVARBPROC, Uniform3fvARB) \
  X(PFNGLUNIFORM4FVARBPROC, Uniform4fvARB) \
  X(PFNGLUNIFORM1IVARBPROC, Uniform1ivARB) \
  X(PFNGLUNIFORM2IVARBPROC, Uniform2ivARB) \
  X(PFNGLUNIFORM3IVARBPROC, Uniform3ivARB) \
  X(PFNGLUNIFORM4IVARBPROC, Uniform4ivARB) \
  X(PFNGLUNIFORMMATRIX2FVARBPROC, UniformMatrix2fvARB) \
  X(PFNGLUNIFORMMATRIX3FVARBPROC, UniformMatrix3fvARB) \
  X(PFNGLUNIFORMMATRIX4FVARBPROC, UniformMatrix4fvARB) \
  X(PFNGLGETOBJECTPARAMETERFVARBPROC, GetObjectParameterfvARB) \
  X(PFNGLGETOBJECTPARAMETERIVARBPROC, GetObjectParameterivARB) \
  X(PFNGLGETINFOLOGARBPROC, GetInfoLogARB) \
  X(PFNGLGETATTACHEDOBJECTSARBPROC, GetAttachedObjectsARB) \
  X(PFNGLGETUNIFORMLOCATIONARBPROC, GetUniformLocationARB) \
  X(PFNGLGETACTIVEUNIFORMARBPROC, GetActiveUniformARB) \
  X(PFNGLGETUNIFORMFVARBPROC, GetUniformfvARB) \
  X(PFNGLGETUNIFORMIVARBPROC, GetUniformivARB) \
  X(PFNGLGETSHADERSOURCEARBPROC, GetShaderSourceARB) \
  /* GL_ARB_vertex_shader */ \
  X(PFNGLVERTEXATTRIB1DARBPROC, VertexAttrib1dARB) \
  X(PFNGLVERTEXATTRIB1DVARBPROC, VertexAttrib1dvARB) \
  X(PFNGLVERTEXATTRIB1FARBPROC, VertexAttrib1fARB) \
  X(PFNGLVERTEXATTRIB1FVARBPROC, VertexAttrib1fvARB) \
  X(PFNGLVERTEXATTRIB1SARBPROC, VertexAttrib1sARB) \
  X(PFNGLVERTEXATTRIB1SVARBPROC, VertexAttrib1svARB) \
  X(PFNGLVERTEXATTRIB2DARBPROC, VertexAttrib2dARB) \
  X(PFNGLVERTEXATTRIB2DVARBPROC, VertexAttrib2dvARB) \
  X(PFNGLVERTEXATTRIB2FARBPROC, VertexAttrib2fARB) \
  X(PFNGLVERTEXATTRIB2FVARBPROC, VertexAttrib2fvARB) \
  X(PFNGLVERTEXATTRIB2SARBPROC, VertexAttrib2sARB) \
  X(PFNGLVERTEXATTRIB2SVARBPROC, VertexAttrib2svARB) \
  X(PFNGLVERTEXATTRIB3DARBPROC, VertexAttrib3dARB) \
  X(PFNGLVERTEXATTRIB3DVARBPROC, VertexAttrib3dvARB) \
  X(PFNGLVERTEXATTRIB3FARBPROC, VertexAttrib3fARB) \
  X(PFNGLVERTEXATTRIB3FVARBPROC, VertexAttrib3fvARB) \
  X(PFNGLVERTEXATTRIB3SARBPROC, VertexAttrib3sARB) \
  X(PFNGLVERTEXATTRIB3SVARBPROC, VertexAttrib3svARB) \
  X(PFNGLVERTEXATTRIB4NBVARBPROC, VertexAttrib4NbvARB) \
  X(PFNGLVERTEXATTRIB4NIVARBPROC, VertexAttrib4NivARB) \
  X(PFNGLVERTEXATTRIB4NSVARBPROC, VertexAttrib4NsvARB) \
  X(PFNGLVERTEXATTRIB4NUBARBPROC, VertexAttrib4NubARB) \
  X(PFNGLVERTEXATTRIB4NUBVARBPROC, VertexAttrib4NubvARB) \
  X(PFNGLVERTEXATTRIB4NUIVARBPROC, VertexAttrib4NuivARB) \
  X(PFNGLVERTEXATTRIB4NUSVARBPROC, VertexAttrib4NusvARB) \
  X(PFNGLVERTEXATTRIB4BVARBPROC, VertexAttrib4bvARB) \
  X(PFNGLVERTEXATTRIB4DARBPROC, VertexAttrib4dARB) \
  X(PFNGLVERTEXATTRIB4DVARBPROC, VertexAttrib4dvARB) \
  X(PFNGLVERTEXATTRIB4FARBPROC, VertexAttrib4fARB) \
  X(PFNGLVERTEXATTRIB4FVARBPROC, VertexAttrib4fvARB) \
  X(PFNGLVERTEXATTRIB4IVARBPROC, VertexAttrib4ivARB) \
  X(PFNGLVERTEXATTRIB4SARBPROC, VertexAttrib4sARB) \
  X(PFNGLVERTEXATTRIB4SVARBPROC, VertexAttrib4svARB) \
  X(PFNGLVERTEXATTRIB4UBVARBPROC, VertexAttrib4ubvARB) \
  X(PFNGLVERTEXATTRIB4UIVARBPROC, VertexAttrib4uivARB) \
  X(PFNGLVERTEXATTRIB4USVARBPROC, VertexAttrib4usvARB) \
  X(PFNGLVERTEXATTRIBPOINTERARBPROC, VertexAttribPointerARB) \
  X(PFNGLENABLEVERTEXATTRIBARRAYARBPROC, EnableVertexAttribArrayARB) \
  X(PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, DisableVertexAttribArrayARB) \
  X(PFNGLBINDATTRIBLOCATIONARBPROC, BindAttribLocationARB) \
  X(PFNGLGETACTIVEATTRIBARBPROC, GetActiveAttribARB) \
  X(PFNGLGETATTRIBLOCATIONARBPROC, GetAttribLocationARB) \
  X(PFNGLGETVERTEXATTRIBDVARBPROC, GetVertexAttribdvARB) \
  X(PFNGLGETVERTEXATTRIBFVARBPROC, GetVertexAttribfvARB) \
  X(PFNGLGETVERTEXATTRIBIVARBPROC, GetVertexAttribivARB) \
  X(PFNGLGETVERTEXATTRIBPOINTERVARBPROC, GetVertexAttribPointervARB) \

struct GlProcs {
#define GL_PROC_MEMBER(type, name) type name;
  GL_PROC_LIST(GL_PROC_MEMBER)
#undef GL_PROC_MEMBER
};
extern GlProcs gl_procs;

// Reads the driver strings, sets the flags and the unit count, fetches the entry points
// and logs "%d texture units\n". Without a context: everything as before any probe.
void gl_ext_init(void);
// 1 when name (which must hold no blank) is a whole blank-separated token of list.
int gl_extension_in(const char *list, const char *name);
// gl_extension_in over the probed extension string.
int gl_has_extension(const char *name);

// Shader slots: 0 is the fixed-function pipeline (program 0).
enum {
  SHADER_FIXED = 0,
  SHADER_LIT = 1,            // "lit": sampler "tex"
  SHADER_ENV = 2,            // "env": "tex", uniform mat3 "envmat"
  SHADER_NORM_LIT = 3,       // "norm_lit": "tex", "nmap" (unit 1); tangent in texcoord set 1
  SHADER_NORM_ENV = 4,       // "norm_env": as env with "nmap"
  SHADER_NORM_SPEC_LIT = 5,  // "norm_spec_lit": "tex", "nmap", "smap" (unit 2)
  SHADER_SLOTS = 6
};

// Builds the five programs when both shader flags are set and a context exists; 1, or 0
// after deleting everything built (the caller then clears both shader flags).
int shaders_init(void);
// Compiles and links one program; the three handles are written as they are made. Info
// logs go to the log ("vertex shader status", "fragment shader status", "link status").
// On failure every slot's objects are deleted and 0 is returned.
int shader_build(GLhandleARB *program, GLhandleARB *vertex, GLhandleARB *fragment,
                 const char *vertex_source, const char *fragment_source, const char *name);
// Makes the slot current unless it already is; out-of-range slots are ignored. Each real
// switch counts one in shader_switches.
void shader_use(int slot);
// The current slot, and the count of real program switches (a render statistic).
extern int shader_current;
extern int shader_switches;
// Loads the transpose of the row-major 3 x 3 rotation (eye axes to world axes) into
// "envmat" of "env" and "norm_env", then returns to slot 0.
void shader_set_envmat(const float m[9]);
// Program handle of slot 1..5, else 0.
GLhandleARB shader_handle(int slot);
// Detaches and deletes the objects of every slot; the slots become 0.
void shader_free_all(void);

#endif
