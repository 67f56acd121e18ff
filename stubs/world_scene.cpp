// Stand-in: scene drawing.
#include "world/scene/scene.h"
float overlay_half_width = 1.0f, overlay_half_height = 0.75f;
float listener_velocity[3];
float camera_position[3];
float camera_rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
void scene_projection(int, int) {}
// Publishes the camera even without drawing: the engine sound listens from it.
void scene_draw(const float *position, const float *rotation, int) {
  for (int i = 0; i < 3; i++) camera_position[i] = position[i];
  for (int i = 0; i < 9; i++) camera_rotation[i] = rotation[i];
}
// The helmet camera at the body, listening with its velocity.
void scene_draw_first_person(dBodyID body, int watched) {
  if (!body) return;
  const dReal *p = dBodyGetPosition(body), *r = dBodyGetRotation(body), *v = dBodyGetLinearVel(body);
  float pos[3], rot[9];
  for (int i = 0; i < 3; i++) {
    pos[i] = (float)p[i];
    listener_velocity[i] = (float)v[i];
    for (int j = 0; j < 3; j++) rot[i * 3 + j] = (float)r[i * 4 + j];
  }
  scene_draw(pos, rot, watched);
}
void scene_loading_screen(const char *) {}
