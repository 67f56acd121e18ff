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
void scene_draw_first_person(dBodyID, int) {}
void scene_loading_screen(const char *) {}
