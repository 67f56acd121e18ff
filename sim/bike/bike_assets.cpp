// Bike assets: collision shape copies, textures, meshes with skin variants and
// the number plate. Kept apart from the bodies so that a bike builds the same
// with or without a renderer.
#include <stdlib.h>
#include <string.h>

#include "core/texture/texture.h"
#include "sim/bike/bike_local.h"
#include "sim/physics/shape.h"
#include "sim/rider/rider.h"

// Turns the names in a model row, plus optional skin names from the caller, into the shapes,
// textures, meshes and maps held by one Bike. bike_assets_load tries each group (bike, wheels,
// rider, head) with the caller's skin first and redoes the group with the row's defaults when its
// texture or a main mesh is missing. The skin that each group ends up with then steers its normal
// and specular map lookup, so the maps come last. bike_assets_free gives back the shape copies and
// the plate texture. The peer name checks stand apart from this path and only accept or reject a
// string.
char *bike_variant_name(const char *mesh, const char *skin, const char *ext) {
  if (!mesh || !skin || !ext) return nullptr;
  const char *dot = strrchr(mesh, '.');
  // A slash after the last dot means the dot belongs to a directory, as in "a.b/frame", so the
  // mesh has no extension to replace.
  if (!dot || strchr(dot, '/')) return nullptr;
  const char *file = strrchr(skin, '/');
  file = file ? file + 1 : skin;
  const char *d1 = strchr(file, '-');
  if (!d1) return nullptr;
  const char *d2 = strchr(d1 + 1, '-');
  if (!d2) return nullptr;
  // The variant runs from the first dash up to, not including, the second. Mesh "kx/frame.jm",
  // skin "my/tex-red-2.png" and ext ".jm" give "kx/frame-red.jm". The caller must free the result.
  size_t stem = (size_t)(dot - mesh), var = (size_t)(d2 - d1), el = strlen(ext);
  char *out = (char *)malloc(stem + var + el + 1);
  if (!out) return nullptr;
  memcpy(out, mesh, stem);
  memcpy(out + stem, d1, var);
  memcpy(out + stem + var, ext, el + 1);
  return out;
}

int bike_peer_name_ok(const char *name) {
  if (!name || name[0] != '@') return 0;
  if (strchr(name, '\\') || strchr(name, ':')) return 0;
  // no ".." path segment anywhere after the '@'
  const char *p = name + 1;
  // Checks whole segments, so "@a/../b" is rejected while "@a/..b" passes, its second segment
  // being three characters long.
  while (*p) {
    const char *end = strchr(p, '/');
    size_t n = end ? (size_t)(end - p) : strlen(p);
    if (n == 2 && p[0] == '.' && p[1] == '.') return 0;
    if (!end) break;
    p = end + 1;
  }
  return 1;
}

// Returns the caller's own pointer, not a copy, or null when the name is rejected.
const char *bike_peer_texture_name(const char *name) {
  return bike_peer_name_ok(name) ? name : nullptr;
}

// A null name gives 0, the same value bike_assets_load treats as a missing texture, so leaving out
// a skin leads to the row default.
static unsigned bike_tex_lookup(const char *name) { return name ? tex_find(name) : 0; }

struct BikeMeshSlot {
  Model **mesh;
  int asset;
  int warnings;
};

// Overwrites every mesh pointer in the group, so a second call with another skin replaces the
// whole group and never mixes two skins.
static void bike_group_load(const BikeMeshSlot *slots, int n, const char *const row_asset[],
                            const char *skin) {
  for (int i = 0; i < n; i++)
    *slots[i].mesh = bike_mesh_load(row_asset[slots[i].asset], skin, slots[i].warnings);
}

// Normal and specular maps of a group: S the skin in use, D the row default.
static void bike_group_maps(const char *def, const char *skin, uint32_t *normal,
                            uint32_t *specular) {
  char *v = bike_variant_name(def, skin, ".foo");
  // Without two dashes in the skin's file name there is no variant, and the row default itself is
  // the second choice.
  const char *second = v ? v : def;
  *normal = bike_normal_map_find(skin, second);
  *specular = bike_specular_map_find(skin, second);
  free(v);
}

void bike_assets_load(Bike *b, const BikeModel *row, const char *plate_text,
                      const char *rider_texture, const char *head_texture,
                      const char *bike_texture, const char *wheel_texture) {
  // Names come from row because bike_create fills b->model only after this returns.
  const char *const *a = row->asset;

  b->frame_shape = shape_copy_load(a[BIKE_ASSET_FRAME_SHAPE]);
  b->fork_upper_shape = shape_copy_load(a[BIKE_ASSET_FORK_UPPER_SHAPE]);
  b->fork_lower_shape = shape_copy_load(a[BIKE_ASSET_FORK_LOWER_SHAPE]);
  b->swingarm_shape = shape_copy_load(a[BIKE_ASSET_SWINGARM_SHAPE]);
  b->rider_shape = shape_copy_load(a[BIKE_ASSET_RIDER_SHAPE]);
  b->front_wheel_shape = shape_copy_load(a[BIKE_ASSET_FRONT_WHEEL_SHAPE]);
  b->rear_wheel_shape = shape_copy_load(a[BIKE_ASSET_REAR_WHEEL_SHAPE]);

  b->bike_texture = bike_tex_lookup(bike_texture);
  b->wheel_texture = bike_tex_lookup(wheel_texture);
  b->rider_texture = bike_tex_lookup(rider_texture);
  b->head_texture = bike_tex_lookup(head_texture);

  const BikeMeshSlot bike_group[] = {
    {&b->frame_mesh, BIKE_ASSET_FRAME_MESH, 1},
    {&b->side_plates_mesh, BIKE_ASSET_SIDE_PLATES_MESH, 1},
    {&b->fork_upper_mesh, BIKE_ASSET_FORK_UPPER_MESH, 1},
    {&b->front_plate_mesh, BIKE_ASSET_FRONT_PLATE_MESH, 1},
    {&b->fork_lower_mesh, BIKE_ASSET_FORK_LOWER_MESH, 1},
    {&b->swingarm_mesh, BIKE_ASSET_SWINGARM_MESH, 1},
  };
  const BikeMeshSlot wheel_group[] = {
    {&b->front_wheel_mesh, BIKE_ASSET_FRONT_WHEEL_MESH, 1},
    {&b->rear_wheel_mesh, BIKE_ASSET_REAR_WHEEL_MESH, 1},
  };
  const BikeMeshSlot rider_group[] = {
    {&b->rider_plate_mesh, BIKE_ASSET_RIDER_PLATE_MESH, 0},
    {&b->rider_body_mesh, BIKE_ASSET_RIDER_BODY_MESH, 1},
    {&b->fp_body_mesh, BIKE_ASSET_FP_BODY_MESH, 0},
  };
  const BikeMeshSlot head_group[] = {{&b->head_mesh, BIKE_ASSET_HEAD_MESH, 1}};
  // These follow the skin in use; a fallback below changes them, and the map lookups at the end
  // depend on it.
  const char *bike_skin = bike_texture, *wheel_skin = wheel_texture;
  const char *rider_skin = rider_texture, *head_skin = head_texture;
  bike_group_load(bike_group, 6, a, bike_skin);
  bike_group_load(wheel_group, 2, a, wheel_skin);
  bike_group_load(rider_group, 3, a, rider_skin);
  bike_group_load(head_group, 1, a, head_skin);

  // A group missing its texture or its main mesh falls back to the row's
  // default texture and the plain meshes.
  if (!b->bike_texture || !b->frame_mesh) {
    // Only the frame mesh decides for this group; a missing side plate or fork mesh alone does not
    // drop the skin.
    bike_skin = a[BIKE_ASSET_BIKE_TEXTURE];
    b->bike_texture = bike_tex_lookup(bike_skin);
    bike_group_load(bike_group, 6, a, bike_skin);
  }
  if (!b->wheel_texture || !b->front_wheel_mesh || !b->rear_wheel_mesh) {
    wheel_skin = a[BIKE_ASSET_WHEEL_TEXTURE];
    b->wheel_texture = bike_tex_lookup(wheel_skin);
    bike_group_load(wheel_group, 2, a, wheel_skin);
  }
  if (!b->rider_texture || !b->rider_body_mesh) {
    rider_skin = a[BIKE_ASSET_RIDER_TEXTURE];
    b->rider_texture = bike_tex_lookup(rider_skin);
    bike_group_load(rider_group, 3, a, rider_skin);
  }
  if (!b->head_texture || !b->head_mesh) {
    head_skin = a[BIKE_ASSET_HEAD_TEXTURE];
    b->head_texture = bike_tex_lookup(head_skin);
    bike_group_load(head_group, 1, a, head_skin);
  }

  // The plate shows at most seven characters.
  if (plate_text) {
    // "12345678" is stored as "1234567". With null text the field keeps its contents, which are
    // empty in a bike fresh from bike_create.
    strncpy(b->plate_text, plate_text, 7);
    b->plate_text[7] = 0;
  }
  b->plate_texture = bike_plate_texture_make(b->plate_text);

  bike_group_maps(a[BIKE_ASSET_BIKE_TEXTURE], bike_skin, &b->bike_normal_map,
                  &b->bike_specular_map);
  bike_group_maps(a[BIKE_ASSET_WHEEL_TEXTURE], wheel_skin, &b->wheel_normal_map,
                  &b->wheel_specular_map);
  bike_group_maps(a[BIKE_ASSET_RIDER_TEXTURE], rider_skin, &b->rider_normal_map,
                  &b->rider_specular_map);
  bike_group_maps(a[BIKE_ASSET_HEAD_TEXTURE], head_skin, &b->head_normal_map,
                  &b->head_specular_map);
}

// bike_free calls this before releasing the Bike, since the pointers are read from it.
void bike_assets_free(Bike *b) {
  bike_plate_texture_free(b);
  shape_free(b->frame_shape);
  shape_free(b->fork_upper_shape);
  shape_free(b->fork_lower_shape);
  shape_free(b->swingarm_shape);
  shape_free(b->rider_shape);
  shape_free(b->front_wheel_shape);
  shape_free(b->rear_wheel_shape);
}
