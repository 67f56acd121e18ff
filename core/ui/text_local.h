// Shared by the text files: the layout step.
#ifndef CORE_UI_TEXT_LOCAL_H
#define CORE_UI_TEXT_LOCAL_H

#include "core/ui/text.h"

// x after the byte c (not a line feed or carriage return) at x: a tab goes to the next
// multiple of 8 blank advances, anything else advances by its own advance.
float text_layout_advance(const Font *f, float x, unsigned char c);

#endif
