// Stand-in: HUD and overlay.
#include "shell/hud.h"
void hud_draw(int) {}
void hud_overlay(int) {}
