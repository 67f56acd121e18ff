// Stand-in: scene drawing.
#include "world/scene/scene.h"
float overlay_half_width = 1.0f, overlay_half_height = 0.75f;
float listener_velocity[3];
void scene_projection(int, int) {}
void scene_draw(const float *, const float *, int) {}
void scene_draw_first_person(dBodyID, int) {}
void scene_loading_screen(const char *) {}
