// Scene drawing and projection.
#ifndef WORLD_SCENE_H
#define WORLD_SCENE_H

#include <ode/ode.h>

extern float overlay_half_width, overlay_half_height;  // view half extents at depth 1
extern float listener_velocity[3];
// The camera of the frame last drawn: eye position, and the rotation row by row
// (columns right, up, back), as scene_draw was given them.
extern float camera_position[3];
extern float camera_rotation[9];

void scene_projection(int width, int height);
// rotation: nine floats row by row, columns right, up, -forward.
void scene_draw(const float position[3], const float rotation[9], int watched);
void scene_draw_first_person(dBodyID body, int slot);
void scene_loading_screen(const char *message);

#endif
