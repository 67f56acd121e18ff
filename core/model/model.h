// "KQ" text models: loading, the model cache with its generations and levels of
// detail, skinning, drawing and the POV-Ray mesh writer.
//
// A model is a chain of parts (one material each); the cache holds the head part,
// which also heads the chain of coarser levels ("<stem>_lod<n>.<ext>", used from
// distance 2^n on). Every part (fields, arrays and name) is one allocation.
#ifndef CORE_MODEL_H
#define CORE_MODEL_H

#include <stdint.h>

struct Stream;

struct Model {
  const char *name;        // file name it was loaded by (inside the block)
  Model *next_part;        // next part of the same model or level, or null
  int32_t generation;      // model generation of the last use (head only); 0 = before the first race
  int32_t reflective;      // shininess is exactly -1; on the head: OR over the file's parts
  uint32_t display_list;   // first of the two GL lists of a static part, or 0
  int32_t vertex_count;
  int32_t triangle_count;
  int32_t bone_count;      // 0: not skinned
  float specular[4];
  float shininess;         // -1: reflective part
  float *positions;        // V x 3 (2V x 3 when skinned: current, then rest pose)
  float *normals;          // as positions
  float *tangents;         // as positions
  float *uvs;              // V x 2, v stored as 1 - v of the file
  float *weights;          // V x B, normalised per vertex; null when not skinned
  uint32_t *indices;       // T x 3, each below V
  float lod_distance;      // 2^n for a level, 0 on the head
  Model *next_lod;         // next coarser level, ascending distances, or null
  float radius;            // largest distance of a rest position from the origin
  uint32_t *draw_indices;  // T x 3: the triangles of closed shells first, then the rest
  int32_t closed_triangles;  // how many of draw_indices' triangles lie on closed shells
};

// Limits a part may claim; larger counts refuse the part.
enum { MODEL_MAX_VERTICES = 1 << 21, MODEL_MAX_TRIANGLES = 1 << 22, MODEL_MAX_BONES = 64 };

extern int32_t model_generation;       // bumped by race set-up with texture_generation
// Set by a caller around its drawing when nothing seen through a surface may show its
// inside (opaque textures, no blending): the closed shells are drawn with back faces
// culled. 0 draws every triangle.
extern int model_cull_closed;
extern int32_t model_vertices_drawn;   // render statistics, zeroed by the scene per frame
extern int32_t model_triangles_drawn;

// ---- loading and the cache (model.cpp) ----
// Cached model by name, loading it (and its levels for an "@" name) on a miss; null
// when it cannot be loaded. The cache owns the result until model_purge frees it.
Model *model_get(const char *name);
// Newly read model file, not cached; null when missing or refused. The caller frees
// it with model_free_lods.
Model *model_load_file(const char *name);
// The model in the stream (a "KQ" file or the old header-less form); null when
// refused. Parts carry name. The caller frees it with model_free_lods.
Model *model_read_stream(Stream *s, const char *name);
// One part from the stream (file name for the part's name, B bones); null at the end
// of the parts or on bad data (nothing is left allocated then).
Model *model_parse_part(Stream *s, const char *name, int bones);
// Sorts the part's triangles into draw_indices: first those of closed, outward-facing
// shells (every edge shared by exactly two triangles of opposite turn, vertices joined
// by position and weights, positive volume), whose back faces never show and may be
// culled, then the others; each group keeps the file's order.
void model_find_closed_shells(Model *part);
// Fills the tangents (and a skinned part's rest tangents) from positions and uvs.
void model_compute_tangents(Model *part);
int model_is_reflective(const Model *head);
// Radius about the origin that holds every rest position of every level of m (0 for
// null): the bound for skipping a model outside the view.
float model_bound_radius(const Model *m);
const char *model_name(const Model *head);
// Frees a part chain and the parts' display lists (null ok).
void model_free_parts(Model *part);
// Frees the level chain starting at m, each level with its parts (null ok).
void model_free_lods(Model *m);
// Frees the cached models not used in the current generation; every pointer to
// them becomes invalid.
void model_purge(void);
// Number of cached models, and entry i (tests and statistics).
int model_cache_count(void);
Model *model_cache_entry(int i);

// ---- CPU side of drawing (model_skin.cpp) ----
// Level to draw for a model whose origin is at pos seen from eye (model_lod_scale,
// model_lod_bias); never null for a non-null model.
Model *model_select_lod(Model *m, const float pos[3], const float eye[3]);
// Skins the part from its rest pose: per bone a pivot, a translation and a rotation
// (nine floats, column by column). Nothing happens unless bones == bone_count.
void model_skin(Model *part, const float (*pivots)[3], const float (*translations)[3],
                const float (*rotations)[9], int bones);
// Software environment coordinates of a reflective part into its uvs: rot maps model
// axes to world axes, to_model is the vector from the eye to the model's origin.
void model_env_coords(Model *part, const float rot[9], const float to_model[3]);
// Writes the part as a POV-Ray "mesh2" block; 1, or 0 on a write error.
int model_write_pov(const Model *part, Stream *s);

// ---- drawing (model_draw.cpp); the caller binds textures, shaders and matrices ----
// Positions are world positions of the model's origin, eye the viewer's position:
// both choose the level of detail. Without a GL context nothing is drawn.
// Opaque parts up to the first reflective one, skinned when bones matches.
void model_draw(Model *m, const float pos[3], const float eye[3], const float (*pivots)[3],
                const float (*translations)[3], const float (*rotations)[9], int bones);
void model_draw_plain(Model *m, const float pos[3], const float eye[3]);
// Only the reflective parts; rot maps the model's axes to world axes.
void model_draw_reflective(Model *m, const float pos[3], const float eye[3], const float rot[9],
                           const float (*pivots)[3], const float (*translations)[3],
                           const float (*rotations)[9], int bones);
void model_draw_reflective_plain(Model *m, const float pos[3], const float eye[3],
                                 const float rot[9]);
void model_draw_arrays(const Model *part);
void model_draw_immediate(const Model *part);
// Display list, else immediate with no_vertex_arrays, else arrays; counts statistics.
void model_draw_part(const Model *part);
void model_draw_wire(const Model *part);
// Compiles the display lists of a static part when a GL context exists (load time):
// display_list holds the closed shells' triangles, display_list + 1 the others.
void model_compile_part(Model *part);
void model_delete_list(Model *part);

#endif
