// Lighting, sky and lens flares of the loaded track ("lighting").
#ifndef WORLD_TRACK_LIGHTING_H
#define WORLD_TRACK_LIGHTING_H

#include <stdint.h>

#include "core/util/util.h"

struct LightingParams {
  float sun[3];             // unit vector towards the sun
  float sun_colour[3];      // diffuse and specular colour of the sun
  float ambient[3];         // the light's ambient colour
  float global_ambient[3];  // the light model's ambient colour
};

enum { SKY_NORTH, SKY_EAST, SKY_SOUTH, SKY_WEST, SKY_UP, SKY_FACES };
enum { FLARE_ELEMENTS = 8 };

struct LensFlare {
  float point[3];                        // world position, or direction when is_direction
  float screen_x, screen_y;              // overlay units, this frame
  float element_offset[FLARE_ELEMENTS][2];
  float element_colour[FLARE_ELEMENTS][3];
  float element_size[FLARE_ELEMENTS];
  uint32_t element_texture[FLARE_ELEMENTS];
  int32_t element_count;
  int32_t is_direction;
  float visibility;                      // 0..1, this frame
};

extern LightingParams lighting;
extern uint32_t sky_textures[SKY_FACES];  // 0: that face is not drawn
extern uint32_t env_map;
extern float fog_colour[4];
extern float fog_density;                 // 0: no fog
extern GrowVec lens_flares;               // of LensFlare

// Resets the lighting to its defaults, then reads the file (missing: defaults, no sky,
// no environment map, no fog). Colours and fog are kept finite and in range.
void lighting_load(const char *path);
// Frees the lens flares.
void lighting_free(void);

// Edge fade of a flare at overlay position (x, y) inside half extents w, h: 1 well
// inside, falling to 0 at the edge over min(w, h) / 32.
float lens_flare_edge_fade(float x, float y, float w, float h);

// ---- drawing (lighting_draw.cpp); nothing without a GL context ----
// GL fog from fog_colour and fog_density.
void lighting_apply_fog(void);
// The sky box, under the camera's rotation (no translation).
void sky_draw(void);
// The lens flares, last in the scene (modelview identity).
void lens_flares_draw(const float camera_pos[3], const float camera_rot[9]);

#endif
