// The five GLSL programs and the slot switching. Sources carry no version line (GLSL 1.10
// with the compatibility built-ins); light 0 is a directional light, vectors in eye space.
#include <stdlib.h>
#include <string.h>

#include "core/gl/gl.h"
#include "platform/wexo.h"

// shader_current mirrors the program bound through shader_use. Binding a program directly would
// make it stale, and the next shader_use could then skip a switch that is needed.
int shader_current, shader_switches;

// Three parallel arrays indexed by slot. Entry 0 is never built and stays 0, so selecting
// SHADER_FIXED binds program 0 with no special case.
static GLhandleARB slot_program[SHADER_SLOTS], slot_vertex[SHADER_SLOTS],
    slot_fragment[SHADER_SLOTS];
// -1 means "not looked up yet" and is also what GL returns for a missing uniform. 0 is a valid
// location, so zero-initialising would not do.
static GLint envmat_location[SHADER_SLOTS] = {-1, -1, -1, -1, -1, -1};

// ---- sources ----------------------------------------------------------------

// The light's direction and the material's colours are the same at every vertex: the
// fragment shader reads them from the built-in uniforms instead of interpolating them,
// which keeps the per-triangle set-up and the binned triangles of a software renderer
// small.
#define VS_LIGHT_COMMON                                                              \
  "varying vec3 normal;\n"                                                           \
  "varying vec3 eyepos;\n"                                                           \
  "void light_setup() {\n"                                                           \
  "  normal = normalize(gl_NormalMatrix * gl_Normal);\n"                             \
  "  eyepos = (gl_ModelViewMatrix * gl_Vertex).xyz;\n"                               \
  "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"                                          \
  "  gl_Position = ftransform();\n"                                                  \
  "}\n"

// Works in eye space, where points in front of the viewer have negative z, hence -eyepos.z as the
// fog distance. With density 0.01 and z = -100 the factor is exp(-1), about 0.37: 37% surface
// colour, 63% fog colour. The highlight is added after the texture multiply, so the texture does
// not tint it, and it is left out when the surface faces away from the light. Fog changes rgb
// only; alpha passes through.
#define FS_LIGHT_COMMON                                                              \
  "uniform sampler2D tex;\n"                                                         \
  "varying vec3 normal;\n"                                                           \
  "varying vec3 eyepos;\n"                                                           \
  "vec4 shade(vec3 n, vec4 spec_colour, float shininess) {\n"                        \
  "  vec3 l = normalize(gl_LightSource[0].position.xyz);\n"                          \
  "  vec4 diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;\n"         \
  "  vec4 ambient = gl_FrontMaterial.ambient *\n"                                    \
  "                 (gl_LightSource[0].ambient + gl_LightModel.ambient);\n"          \
  "  ambient.a = min(ambient.a, 1.0);\n"                                             \
  "  float nl = dot(n, l);\n"                                                        \
  "  vec4 spec = vec4(0.0);\n"                                                       \
  "  if (nl > 0.0) {\n"                                                              \
  "    vec3 r = reflect(normalize(eyepos), n);\n"                                    \
  "    spec = spec_colour * pow(max(dot(r, l), 0.0), shininess);\n"                  \
  "  } else {\n"                                                                     \
  "    nl = 0.0;\n"                                                                  \
  "  }\n"                                                                            \
  "  vec4 c = (ambient + diffuse * nl) * texture2D(tex, gl_TexCoord[0].st) + spec;\n" \
  "  float f = clamp(exp(-gl_Fog.density * -eyepos.z), 0.0, 1.0);\n"                 \
  "  return vec4(mix(gl_Fog.color.rgb, c.rgb, f), c.a);\n"                           \
  "}\n"

// The normal from "nmap": tangent made orthogonal to the normal, map rgb * 2 - 1 rotated
// from (tangent, bitangent, normal) space into eye space.
#define FS_NORMAL_MAP                                                                \
  "uniform sampler2D nmap;\n"                                                        \
  "varying vec3 tangent;\n"                                                          \
  "vec3 mapped_normal() {\n"                                                         \
  "  vec3 n = normalize(normal);\n"                                                  \
  "  vec3 t = tangent - n * dot(n, tangent);\n"                                      \
  "  float tl = length(t);\n"                                                        \
  "  t = tl > 1e-6 ? t / tl : vec3(1.0, 0.0, 0.0);\n"                                \
  "  vec3 b = cross(n, t);\n"                                                        \
  "  vec3 m = texture2D(nmap, gl_TexCoord[0].st).rgb * 2.0 - 1.0;\n"                 \
  "  return normalize(t * m.x + b * m.y + n * m.z);\n"                               \
  "}\n"

// The tangent is passed on without normalising; mapped_normal makes it orthogonal to the normal
// and scales it to unit length per fragment.
#define VS_TANGENT                                                                   \
  "varying vec3 tangent;\n"                                                          \
  "void tangent_setup() { tangent = gl_NormalMatrix * gl_MultiTexCoord1.xyz; }\n"

// Reflected view rotated into world axes, looked up in the angular map: straight up is
// the centre, straight down the rim. A vertical reflection has no horizontal direction.
#define FS_ENV_LOOKUP                                                                \
  "uniform sampler2D tex;\n"                                                         \
  "uniform mat3 envmat;\n"                                                           \
  "varying vec3 normal;\n"                                                           \
  "varying vec3 eyepos;\n"                                                           \
  "vec4 env_colour(vec3 n) {\n"                                                      \
  "  vec3 v = normalize(envmat * reflect(normalize(eyepos), n));\n"                  \
  "  float hl = length(v.xz);\n"                                                     \
  "  vec2 h = hl > 0.0 ? v.xz / hl : vec2(1.0, 0.0);\n"                              \
  "  vec2 st = 0.5 + h * acos(clamp(v.y, -1.0, 1.0)) / 6.28318531;\n"                \
  "  return texture2D(tex, st) * gl_Color;\n"                                        \
  "}\n"

// Unlike the lit set-up this forwards gl_Color, which env_colour multiplies into the map lookup;
// lights and material are not used. The texture coordinate is there for "nmap" in norm_env, since
// the environment lookup computes its own.
#define VS_ENV_COMMON                                                                \
  "varying vec3 normal;\n"                                                           \
  "varying vec3 eyepos;\n"                                                           \
  "void env_setup() {\n"                                                             \
  "  normal = normalize(gl_NormalMatrix * gl_Normal);\n"                             \
  "  eyepos = (gl_ModelViewMatrix * gl_Vertex).xyz;\n"                               \
  "  gl_FrontColor = gl_Color;\n"                                                    \
  "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"                                          \
  "  gl_Position = ftransform();\n"                                                  \
  "}\n"

static const char lit_vs[] = VS_LIGHT_COMMON "void main() { light_setup(); }\n";
// The normal is normalised again per fragment because interpolation shortens it: halfway between
// two unit normals 90 degrees apart its length is only about 0.71.
static const char lit_fs[] = FS_LIGHT_COMMON
    "void main() {\n"
    "  gl_FragColor = shade(normalize(normal),\n"
    "      gl_FrontMaterial.specular * gl_LightSource[0].specular,\n"
    "      gl_FrontMaterial.shininess);\n"
    "}\n";

static const char env_vs[] = VS_ENV_COMMON "void main() { env_setup(); }\n";
static const char env_fs[] = FS_ENV_LOOKUP
    "void main() { gl_FragColor = env_colour(normalize(normal)); }\n";

// Also the vertex stage of norm_spec_lit, so a change here affects both slots.
static const char norm_lit_vs[] = VS_LIGHT_COMMON VS_TANGENT
    "void main() { light_setup(); tangent_setup(); }\n";
// FS_LIGHT_COMMON has to come first: it declares the varying "normal" that FS_NORMAL_MAP reads,
// and GLSL needs a declaration before its use.
static const char norm_lit_fs[] = FS_LIGHT_COMMON FS_NORMAL_MAP
    "void main() {\n"
    "  gl_FragColor = shade(mapped_normal(),\n"
    "      gl_FrontMaterial.specular * gl_LightSource[0].specular,\n"
    "      gl_FrontMaterial.shininess);\n"
    "}\n";

static const char norm_env_vs[] = VS_ENV_COMMON VS_TANGENT
    "void main() { env_setup(); tangent_setup(); }\n";
// mapped_normal here has the same body as the one in FS_NORMAL_MAP; keep the two in step, or bumps
// will look different on lit and environment-mapped surfaces.
static const char norm_env_fs[] = FS_ENV_LOOKUP
    "uniform sampler2D nmap;\n"
    "varying vec3 tangent;\n"
    "vec3 mapped_normal() {\n"
    "  vec3 n = normalize(normal);\n"
    "  vec3 t = tangent - n * dot(n, tangent);\n"
    "  float tl = length(t);\n"
    "  t = tl > 1e-6 ? t / tl : vec3(1.0, 0.0, 0.0);\n"
    "  vec3 b = cross(n, t);\n"
    "  vec3 m = texture2D(nmap, gl_TexCoord[0].st).rgb * 2.0 - 1.0;\n"
    "  return normalize(t * m.x + b * m.y + n * m.z);\n"
    "}\n"
    "void main() { gl_FragColor = env_colour(mapped_normal()); }\n";

// Specular colour from "smap".rgb, exponent from its alpha; a fully opaque alpha selects
// the material's own exponent.
static const char norm_spec_lit_fs[] = FS_LIGHT_COMMON FS_NORMAL_MAP
    "uniform sampler2D smap;\n"
    "void main() {\n"
    "  vec4 s = texture2D(smap, gl_TexCoord[0].st);\n"
    "  float e = s.a * 128.0 + 0.125;\n"
    "  if (e >= 127.875) e = gl_FrontMaterial.shininess;\n"
    "  gl_FragColor = shade(mapped_normal(), vec4(s.rgb, 1.0) * gl_LightSource[0].specular, e);\n"
    "}\n";

struct ProgramSource {
  const char *name, *vs, *fs;
};
// Indexed by slot number, so the order must follow the SHADER_ enum. The null row stands for the
// fixed-function slot, which shaders_init skips by starting at 1.
static const ProgramSource programs[SHADER_SLOTS] = {
    {nullptr, nullptr, nullptr},
    {"lit", lit_vs, lit_fs},
    {"env", env_vs, env_fs},
    {"norm_lit", norm_lit_vs, norm_lit_fs},
    {"norm_env", norm_env_vs, norm_env_fs},
    {"norm_spec_lit", norm_lit_vs, norm_spec_lit_fs},
};

// ---- building -------------------------------------------------------------------

static int have_object_procs(void) {
  // Lists the entry points that building and sampler set-up call without further tests. A new
  // gl_procs call in those functions needs its pointer added here, as a driver may lack it.
  const GlProcs &p = gl_procs;
  return p.CreateShaderObjectARB && p.ShaderSourceARB && p.CompileShaderARB &&
         p.GetObjectParameterivARB && p.GetInfoLogARB && p.CreateProgramObjectARB &&
         p.AttachObjectARB && p.LinkProgramARB && p.UseProgramObjectARB &&
         p.GetUniformLocationARB && p.Uniform1iARB && p.UniformMatrix3fvARB &&
         p.DetachObjectARB && p.DeleteObjectARB;
}

// GL counts the terminating zero in the log length, so a length of 1 is an empty log and nothing
// is printed. The written count is clamped to the buffer before it is used as an index.
static void log_info(GLhandleARB obj, const char *what, const char *name) {
  GLint len = 0;
  gl_procs.GetObjectParameterivARB(obj, GL_OBJECT_INFO_LOG_LENGTH_ARB, &len);
  if (len <= 1) return;
  char *text = (char *)malloc((size_t)len + 1);
  if (!text) return;
  GLsizei got = 0;
  gl_procs.GetInfoLogARB(obj, len, &got, text);
  if (got < 0) got = 0;
  if (got > len) got = len;
  text[got] = '\0';
  if (text[0]) wexo_log("%s for %s:\n%s\n", what, name, text);
  free(text);
}

// The log is fetched before the status is checked, so warnings from a successful compile are
// reported too.
static int compile(GLhandleARB sh, const char *what, const char *name) {
  gl_procs.CompileShaderARB(sh);
  log_info(sh, what, name);
  GLint ok = 0;
  gl_procs.GetObjectParameterivARB(sh, GL_OBJECT_COMPILE_STATUS_ARB, &ok);
  return ok != 0;
}

void shader_free_all(void) {
  // Without a context or the delete calls, the handles can only be forgotten.
  if (!wexo_gl_ready() || !gl_procs.DeleteObjectARB || !gl_procs.DetachObjectARB) {
    memset(slot_program, 0, sizeof slot_program);
    memset(slot_vertex, 0, sizeof slot_vertex);
    memset(slot_fragment, 0, sizeof slot_fragment);
    return;
  }
  // GL merely flags a program for deletion while it is current, so it is unbound first. Shaders
  // are likewise kept while attached, which is why the loop detaches them before deleting.
  if (shader_current != 0 && gl_procs.UseProgramObjectARB) gl_procs.UseProgramObjectARB(0);
  shader_current = 0;
  for (int i = 0; i < SHADER_SLOTS; i++) {
    if (slot_program[i]) {
      if (slot_vertex[i]) gl_procs.DetachObjectARB(slot_program[i], slot_vertex[i]);
      if (slot_fragment[i]) gl_procs.DetachObjectARB(slot_program[i], slot_fragment[i]);
      gl_procs.DeleteObjectARB(slot_program[i]);
    }
    if (slot_vertex[i]) gl_procs.DeleteObjectARB(slot_vertex[i]);
    if (slot_fragment[i]) gl_procs.DeleteObjectARB(slot_fragment[i]);
    // Zeroed handles make a repeated call harmless, and the cached location goes too because it
    // belonged to the deleted program.
    slot_program[i] = slot_vertex[i] = slot_fragment[i] = 0;
    envmat_location[i] = -1;
  }
}

int shader_build(GLhandleARB *program, GLhandleARB *vertex, GLhandleARB *fragment,
                 const char *vertex_source, const char *fragment_source, const char *name) {
  // A refusal here comes before anything is created: the output handles and the slots keep their
  // values.
  if (!wexo_gl_ready() || !have_object_procs() || !program || !vertex || !fragment ||
      !vertex_source || !fragment_source)
    return 0;
  if (!name) name = "";
  *program = 0;
  *vertex = gl_procs.CreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  *fragment = gl_procs.CreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  // No early return from here on: one of the two objects may exist even if the other failed, so
  // every failure has to reach the clean-up below.
  int ok = *vertex && *fragment;
  if (ok) {
    // The null length array tells GL that the source is zero-terminated.
    gl_procs.ShaderSourceARB(*vertex, 1, &vertex_source, nullptr);
    gl_procs.ShaderSourceARB(*fragment, 1, &fragment_source, nullptr);
    // The && stops at the first failure, so a broken vertex shader leaves the fragment shader
    // uncompiled and without a log.
    ok = compile(*vertex, "vertex shader status", name) &&
         compile(*fragment, "fragment shader status", name);
  }
  if (ok) {
    *program = gl_procs.CreateProgramObjectARB();
    ok = *program != 0;
  }
  if (ok) {
    gl_procs.AttachObjectARB(*program, *vertex);
    gl_procs.AttachObjectARB(*program, *fragment);
    gl_procs.LinkProgramARB(*program);
    log_info(*program, "link status", name);
    GLint linked = 0;
    gl_procs.GetObjectParameterivARB(*program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    ok = linked != 0;
  }
  if (!ok) {
    // Objects not held by a slot are deleted here; the slots' own by shader_free_all.
    int in_slot = 0;
    // Compares the address of the handle, not its value, to learn whether the caller passed a
    // slot's own storage. Such handles are left to shader_free_all; deleting them here as well
    // would delete them twice.
    for (int i = 0; i < SHADER_SLOTS; i++)
      if (program == &slot_program[i]) in_slot = 1;
    if (!in_slot) {
      // A non-zero program already has both shaders attached, since the attach calls follow its
      // creation directly.
      if (*program && *vertex) gl_procs.DetachObjectARB(*program, *vertex);
      if (*program && *fragment) gl_procs.DetachObjectARB(*program, *fragment);
      if (*program) gl_procs.DeleteObjectARB(*program);
      if (*vertex) gl_procs.DeleteObjectARB(*vertex);
      if (*fragment) gl_procs.DeleteObjectARB(*fragment);
      *program = *vertex = *fragment = 0;
    }
    shader_free_all();
    return 0;
  }
  return 1;
}

// Uniform1iARB writes to the current program, so the caller must have made this one current with
// shader_use. A location of -1 means that the linked program has no such active uniform. "tex" is
// never set because samplers start at unit 0 after linking.
static void set_sampler(GLhandleARB program, const char *uniform, int unit) {
  GLint loc = gl_procs.GetUniformLocationARB(program, uniform);
  if (loc == -1) return;
  gl_procs.Uniform1iARB(loc, unit);
}

int shaders_init(void) {
  // The slots are forgotten, not deleted: programs still alive in this context must go through
  // shader_free_all before a second call.
  memset(slot_program, 0, sizeof slot_program);
  memset(slot_vertex, 0, sizeof slot_vertex);
  memset(slot_fragment, 0, sizeof slot_fragment);
  for (int i = 0; i < SHADER_SLOTS; i++) envmat_location[i] = -1;
  shader_current = 0;
  if (!wexo_gl_ready() || !gl_has_fragment_shader || !gl_has_vertex_shader ||
      !have_object_procs())
    return 0;
  for (int i = 1; i < SHADER_SLOTS; i++) {
    // One failure gives up all slots: if slot 3 does not link, shader_build has already deleted
    // slots 1 and 2 on its way out.
    if (!shader_build(&slot_program[i], &slot_vertex[i], &slot_fragment[i], programs[i].vs,
                      programs[i].fs, programs[i].name))
      return 0;
  }
  static const int nmap_slots[] = {SHADER_NORM_LIT, SHADER_NORM_ENV, SHADER_NORM_SPEC_LIT};
  // This set-up adds four to shader_switches: slots 3, 4 and 5 in the loop, nothing for the
  // repeated slot 5 after it, then the return to slot 0.
  for (int s : nmap_slots) {
    shader_use(s);
    set_sampler(slot_program[s], "nmap", 1);
  }
  shader_use(SHADER_NORM_SPEC_LIT);
  set_sampler(slot_program[SHADER_NORM_SPEC_LIT], "smap", 2);
  shader_use(SHADER_FIXED);
  return 1;
}

void shader_use(int slot) {
  if (slot < 0 || slot >= SHADER_SLOTS || slot == shader_current) return;
  if (!wexo_gl_ready() || !gl_procs.UseProgramObjectARB) return;
  // A slot that was not built holds 0, so choosing it draws with the fixed-function pipeline while
  // shader_current still takes the slot's number.
  gl_procs.UseProgramObjectARB(slot_program[slot]);
  shader_current = slot;
  shader_switches++;
}

void shader_set_envmat(const float m[9]) {
  if (!wexo_gl_ready() || !gl_procs.UniformMatrix3fvARB || !gl_procs.GetUniformLocationARB)
    return;
  float t[9];
  // GL reads the array column by column, so row 0, column 1 moves from m[1] to t[3]. In the
  // shader, envmat * v then equals the row-major m times v. Passing GL_TRUE below as well would
  // swap it back and apply the inverse rotation.
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) t[c * 3 + r] = m[r * 3 + c];
  static const int env_slots[] = {SHADER_ENV, SHADER_NORM_ENV};
  for (int s : env_slots) {
    if (!slot_program[s]) continue;
    shader_use(s);
    // Looked up on first use and kept until the slots are freed or built again.
    if (envmat_location[s] == -1)
      envmat_location[s] = gl_procs.GetUniformLocationARB(slot_program[s], "envmat");
    if (envmat_location[s] != -1) gl_procs.UniformMatrix3fvARB(envmat_location[s], 1, GL_FALSE, t);
  }
  // The slot that was current on entry is not restored, so callers set the matrix first and choose
  // their drawing slot afterwards.
  shader_use(SHADER_FIXED);
}

GLhandleARB shader_handle(int slot) {
  // Rejecting bad slots protects the array read. An unbuilt slot also gives 0, so a non-zero
  // result shows that the program exists.
  if (slot < 1 || slot >= SHADER_SLOTS) return 0;
  return slot_program[slot];
}
