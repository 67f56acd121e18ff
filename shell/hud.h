// In-race HUD and overlay.
#ifndef SHELL_HUD_H
#define SHELL_HUD_H

void hud_draw(int slot);
void hud_overlay(int slot);

#endif
