// Scene drawing and projection.
#ifndef WORLD_SCENE_H
#define WORLD_SCENE_H

#include <stdint.h>
#include <ode/ode.h>

struct TrackObjectInstance;
struct Billboard;

enum { SCENE_RIDER_SLOTS = 40 };
#define SCENE_NEAR 0.25f
#define SCENE_FAR 5000.0f

extern float overlay_half_width, overlay_half_height;  // view half extents at depth 1
extern int scene_viewport_width, scene_viewport_height;
extern float listener_velocity[3];
// The camera of the frame last drawn: eye position, and the rotation row by row
// (columns right, up, back), as scene_draw was given them.
extern float camera_position[3];
extern float camera_rotation[9];
// Per-frame counters for the debug HUD.
extern int scene_billboards_drawn, scene_texture_changes;
// Opacity of each rider slot in the last frame (1 opaque).
extern float rider_fade[SCENE_RIDER_SLOTS];
// Global model alpha of the statue pass (the fade of a faded rider, else 1).
extern float scene_model_alpha;

void scene_projection(int width, int height);
// rotation: nine floats row by row, columns right, up, -forward.
void scene_draw(const float position[3], const float rotation[9], int watched);
void scene_draw_first_person(dBodyID body, int slot);
void scene_loading_screen(const char *message);

// ---- pure helpers (scene.cpp) ----
// Overlay half extents for a window of w x h pixels and a field of view in degrees:
// the horizontal angle up to 4:3, the 4:3 vertical angle on wider windows. A zero or
// negative size gives the 4:3 extents.
void scene_overlay_extents(int w, int h, float fov, float *half_w, float *half_h);
// 0 at the near plane, about 1 at the far plane.
float scene_depth_to_distance(float depth);
// The unit world-space ray from the eye through window pixel (x, y) (y down from the
// top) of a w x h window with overlay half extents hw, hh and camera rotation rot.
void scene_pick_ray(const float rot[9], float hw, float hh, int w, int h, int x, int y, float dir[3]);
// 1 when a sphere at p may be seen by the camera (eye cam, rotation rot, overlay half
// extents hw, hh): riders outside the view are not drawn.
int scene_sphere_in_view(const float cam[3], const float rot[9], float hw, float hh, const float p[3], float radius);
// Opacity of a ghost at distance d from the reference rider for fade distance g.
float scene_ghost_fade(float d, float g);
// Depth key of a point along the back axis a.
int32_t scene_depth_key(const float p[3], const float a[3], float extra);
// Billboards to draw, farthest first: the keys below camera_key of the listed
// billboards (texture set, alpha non-zero), stably radix-sorted. out receives the
// indices and is ended by -1; it needs room for count + 1 entries, scratch for count.
// Returns the number listed. Writes each candidate's depth_key.
int scene_billboard_list(Billboard *b, int count, int particles, const float a[3], int32_t camera_key,
                         int32_t *out, int32_t *scratch);
// Same-texture look-ahead over a sorted list (n entries) with window L; r is the
// horizontal right vector, cam the eye. No change when L <= 1.
void scene_billboard_lookahead(const Billboard *b, int32_t *list, int n, int lookahead, const float r[3],
                               const float cam[3]);
// The helmet eye in body coordinates for a first-person height 0..1.
void scene_first_person_eye(float height, float eye[3]);
// Pitches a rotation (row by row) down by angle degrees about its first column.
void scene_pitch_rotation(float rot[9], float degrees);

// ---- statues (world/track/objects_draw.cpp) ----
// The view statues are culled against while on (the scene sets it round its statues):
// a statue whose model's bounding sphere lies outside it is not sent to GL.
struct SceneCullView {
  int on;
  float eye[3], rot[9], half_w, half_h;
};
extern SceneCullView statue_cull_view;
void statues_draw(const float camera[3]);
void statue_draw_one(TrackObjectInstance *statue, const float camera[3], int reflective);
// Turns a face-the-eye statue's rotation towards the camera (x, z only).
void statue_face_camera(TrackObjectInstance *statue, const float camera[3]);
// Billboards of the loaded track, depth-sorted and blended.
void billboards_draw(const float camera[3], const float rotation[9]);

#endif
