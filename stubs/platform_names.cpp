// Stand-in: key names, aliases and axes.
#include "platform/wexo.h"
// Code lookups return 0 and leave their output unwritten, while alias lookup hands back the name
// it was given.
int wexo_key_code(int *, const char *) { return 0; }
int wexo_binding_code(WexoWindow *, int *, const char *) { return 0; }
const char *wexo_code_name(WexoWindow *, int) { return nullptr; }
int wexo_alias_add(const char *, const char *) { return 0; }
const char *wexo_alias_lookup(const char *name) { return name; }
// Returns the caller's pointer without copying, so the result lives only as long as that text.
const char *wexo_intern(const char *text) { return text; }
int wexo_name_compare(const char *, const char *) { return 1; }
AxisHandle *wexo_axis_open(WexoWindow *, const char *) { return nullptr; }
void wexo_axis_close(AxisHandle *) {}
int wexo_axis_read(AxisHandle *) { return 0; }
const char *const *wexo_input_names(WexoWindow *) {
  // A lone null terminator, so walking the list ends immediately.
  static const char *const none[1] = {nullptr};
  return none;
}
