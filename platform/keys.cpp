// Keyboard codes and names: the scan table from SDL's key positions to set-1 codes,
// the system key names, the built-in name table, name lookup both ways, aliases
// and the interned-string list.
#include "platform/platform_local.h"
#include "platform/wexo_test.h"

#include <SDL.h>
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ---- the scan table ----------------------------------------------------------
// The game's key codes are set-1 make codes, bit 8 for the extended keys; SDL gives
// USB positions. This is the only place that knows both.
struct ScanRow {
  // More than one key position may share a scan code, so this field is unique in the table while
  // the scan field is not.
  SDL_Scancode sdl;
  int16_t scan;
};

// Row order matters only for the reverse search. 0x2B is listed for both BACKSLASH and NONUSHASH,
// and since the first match wins, 0x2B goes back to BACKSLASH. An extended key is its plain
// counterpart plus 0x100: Return is 0x1C, keypad Enter 0x11C.
static const ScanRow scan_rows[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_PAUSE, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x11C}, {SDL_SCANCODE_RCTRL, 0x11D},
    {SDL_SCANCODE_KP_DIVIDE, 0x135}, {SDL_SCANCODE_PRINTSCREEN, 0x137}, {SDL_SCANCODE_RALT, 0x138},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x145},
    {SDL_SCANCODE_HOME, 0x147}, {SDL_SCANCODE_UP, 0x148}, {SDL_SCANCODE_PAGEUP, 0x149},
    {SDL_SCANCODE_LEFT, 0x14B}, {SDL_SCANCODE_RIGHT, 0x14D}, {SDL_SCANCODE_END, 0x14F},
    {SDL_SCANCODE_DOWN, 0x150}, {SDL_SCANCODE_PAGEDOWN, 0x151}, {SDL_SCANCODE_INSERT, 0x152},
    {SDL_SCANCODE_DELETE, 0x153},
    {SDL_SCANCODE_LGUI, 0x15B}, {SDL_SCANCODE_RGUI, 0x15C}, {SDL_SCANCODE_APPLICATION, 0x15D},
};

// Linear search; 0 means the position has no row, which works as a marker because no row uses scan
// 0.
int wexo_scan_from_sdl(int sdl_scancode) {
  for (const ScanRow &r : scan_rows)
    if (r.sdl == sdl_scancode) return r.scan;
  return 0;
}

// Takes the first row with this scan, so a code shared by two positions gives the earlier one.
int wexo_sdl_from_scan(int scan) {
  for (const ScanRow &r : scan_rows)
    if (r.scan == scan) return r.sdl;
  return SDL_SCANCODE_UNKNOWN;
}

// ---- the built-in names --------------------------------------------------------
struct KeyRow {
  int16_t scan;
  const char *name;
};

// A scan may have several rows: lookup by name accepts each of them, but wexo_code_name reports
// the first. So 0x39 can be written "Space" or " " and reads back as "Space"; swapping the two
// would change what is shown.
static const KeyRow key_rows[] = {
    {0x01, "Esc"}, {0x0B, "0"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"}, {0x06, "5"},
    {0x07, "6"}, {0x08, "7"}, {0x09, "8"}, {0x0A, "9"}, {0x1E, "A"}, {0x30, "B"}, {0x2E, "C"},
    {0x20, "D"}, {0x12, "E"}, {0x21, "F"}, {0x22, "G"}, {0x23, "H"}, {0x17, "I"}, {0x24, "J"},
    {0x25, "K"}, {0x26, "L"},
    // M and N as the keyboard has them (M = 0x32, N = 0x31).
    {0x32, "M"}, {0x31, "N"},
    {0x18, "O"}, {0x19, "P"}, {0x10, "Q"}, {0x13, "R"}, {0x1F, "S"}, {0x14, "T"}, {0x16, "U"},
    {0x2F, "V"}, {0x11, "W"}, {0x2D, "X"}, {0x15, "Y"}, {0x2C, "Z"}, {0x0C, "-"}, {0x0D, "="},
    {0x1A, "["}, {0x1B, "]"}, {0x27, ";"}, {0x28, "'"}, {0x29, "`"}, {0x2B, "\\"}, {0x33, ","},
    {0x34, "."}, {0x35, "/"}, {0x0E, "Backspace"}, {0x0F, "Tab"}, {0x1C, "Enter"},
    {0x1D, "Left Ctrl"}, {0x2A, "Left Shift"}, {0x36, "Right Shift"}, {0x39, "Space"}, {0x39, " "},
    {0x3A, "Caps Lock"}, {0x11D, "Right Ctrl"}, {0x152, "Insert"}, {0x153, "Delete"},
    {0x147, "Home"}, {0x14F, "End"}, {0x149, "Page Up"}, {0x151, "Page Down"}, {0x148, "Up"},
    {0x150, "Down"}, {0x14B, "Left"}, {0x14D, "Right"}, {0x3B, "F1"}, {0x3C, "F2"}, {0x3D, "F3"},
    {0x3E, "F4"}, {0x3F, "F5"}, {0x40, "F6"}, {0x41, "F7"}, {0x42, "F8"}, {0x43, "F9"},
    {0x44, "F10"}, {0x57, "F11"}, {0x58, "F12"}, {0x45, "Pause"}, {0x145, "Num Lock"},
    {0x135, "Keypad /"}, {0x37, "Keypad *"}, {0x4A, "Keypad -"}, {0x47, "Keypad 7"},
    {0x48, "Keypad 8"}, {0x49, "Keypad 9"}, {0x4E, "Keypad +"}, {0x4B, "Keypad 4"},
    {0x4C, "Keypad 5"}, {0x4D, "Keypad 6"}, {0x4F, "Keypad 1"}, {0x50, "Keypad 2"},
    {0x51, "Keypad 3"}, {0x11C, "Keypad Enter"}, {0x52, "Keypad 0"}, {0x53, "Keypad ."},
};

struct SpecialRow {
  int code;
  const char *name;
};

// Searched ahead of the key tables in both directions, so these names win over a system key name
// with the same text.
static const SpecialRow special_rows[] = {
    {WEXO_CLOSE_REQUEST, "Close"},
    {WEXO_MOUSE_LEFT, "Mouse Left"},
    {WEXO_MOUSE_MIDDLE, "Mouse Middle"},
    {WEXO_MOUSE_RIGHT, "Mouse Right"},
};

// ---- interned strings ----------------------------------------------------------
struct InternNode {
  InternNode *next;
  // Allocated past its declared size to hold the whole string; the one declared byte already pays
  // for the terminator.
  char text[1];
};
// Kept in ascending strcmp order without duplicates. Nodes are not freed, so an interned pointer
// stays good for the rest of the run.
static InternNode *intern_list;

// Equal texts give the same pointer. Returns null for null input and also when memory runs out, so
// callers have to allow for both.
const char *wexo_intern(const char *text) {
  if (!text) return nullptr;
  // Walks the links rather than the nodes, so that inserting at the head, in the middle or at the
  // end is the same two assignments.
  InternNode **at = &intern_list;
  while (*at) {
    int c = strcmp((*at)->text, text);
    if (c == 0) return (*at)->text;
    // The list is sorted: once a larger text turns up, the wanted one can't follow, and this link
    // is where it belongs.
    if (c > 0) break;
    at = &(*at)->next;
  }
  size_t n = strlen(text);
  InternNode *node = (InternNode *)malloc(sizeof(InternNode) + n);
  if (!node) return nullptr;
  memcpy(node->text, text, n + 1);
  node->next = *at;
  *at = node;
  return node->text;
}

// ---- system names --------------------------------------------------------------
static const char *system_names[512];
static int system_names_filled;
static WexoKeyNameFn key_name_hook;

// Drops the cached table so that the next lookup asks the new provider; null goes back to SDL's
// names. Names handed out earlier stay valid, being interned.
void wexo_set_key_name_provider(WexoKeyNameFn fn) {
  key_name_hook = fn;
  system_names_filled = 0;
}

// UTF-8 to Latin-1 in place; 0 when the text has characters beyond it.
static int to_latin1(const char *in, char *out, size_t size) {
  size_t o = 0;
  const unsigned char *p = (const unsigned char *)in;
  while (*p) {
    unsigned c = *p++;
    if (c >= 0x80) {
      // Only two-byte sequences can land in Latin-1. The check on the following byte also stops a
      // sequence cut short by the terminator from reading past it. Bytes C3 A9 give (3 << 6) |
      // 0x29 = 0xE9.
      if ((c & 0xE0) != 0xC0 || (*p & 0xC0) != 0x80) return 0;
      c = ((c & 0x1F) << 6) | (*p++ & 0x3F);
      // Below 0x80 is an overlong form of an ASCII character, above 0xFF has no Latin-1 byte;
      // either one rejects the whole name.
      if (c < 0x80 || c > 0xFF) return 0;
    }
    // Keeps one byte for the terminator: a 128-byte buffer takes 127 characters, and a longer name
    // fails instead of being cut.
    if (o + 1 >= size) return 0;
    out[o++] = (char)c;
  }
  out[o] = 0;
  return 1;
}

// Goes from scan to position to the key the current layout puts there, so the name follows the
// user's keyboard and not the US one.
static const char *sdl_key_name(int scan) {
  int sdl = wexo_sdl_from_scan(scan);
  if (sdl == SDL_SCANCODE_UNKNOWN) return "";
  return SDL_GetKeyName(SDL_GetKeyFromScancode((SDL_Scancode)sdl));
}

// Filled once the names can be known: SDL only has the keyboard layout once video is
// up, and an empty table cached before that would hide every system name for the run.
static void system_names_fill(void) {
  if (system_names_filled) return;
  WexoKeyNameFn fn = key_name_hook;
  if (!fn) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      // The table is made readable but not marked as filled, so lookups fall through to the
      // built-in names now and try SDL again next time.
      for (int s = 0; s < 512; s++) system_names[s] = "";
      return;
    }
    fn = sdl_key_name;
  }
  for (int s = 0; s < 512; s++) {
    // Set before any check, so that a key skipped below, or one whose name can't be interned,
    // still has a readable entry.
    system_names[s] = "";
    const char *raw = fn(s);
    char name[128];
    // SDL hands back single-character names in a buffer the next call reuses: copy now.
    if (!raw || !*raw || !to_latin1(raw, name, sizeof name)) continue;
    // A name already given to a lower code would never read back to this one.
    int dup = 0;
    // Entries below s are final by now, and the empty ones can't match because name has at least
    // one character.
    for (int t = 0; t < s && !dup; t++) dup = strcmp(system_names[t], name) == 0;
    if (dup) continue;
    const char *kept = wexo_intern(name);
    if (kept) system_names[s] = kept;
  }
  system_names_filled = 1;
}

// ---- lookup ----------------------------------------------------------------------
static int loose_blank(unsigned char c) { return c == '_' || isspace(c); }

// Returns 0 on a match like strcmp, but 1 says only "different" and gives no order. Case is
// ignored for ASCII alone, and an underscore equals any white space, one for one: "page_up"
// matches "Page Up", while two blanks don't match one. Bytes from 0x80 up must be identical.
int wexo_name_compare(const char *a, const char *b) {
  const unsigned char *p = (const unsigned char *)a, *q = (const unsigned char *)b;
  for (;; p++, q++) {
    unsigned char c = *p, d = *q;
    // When either text ends, they match only if both end here.
    if (!c || !d) return !(c == 0 && d == 0);
    if (loose_blank(c) && loose_blank(d)) continue;
    if (c < 0x80 && d < 0x80 && tolower(c) == tolower(d)) continue;
    if (c != d) return 1;
  }
}

static int same_exact(const char *a, const char *b) { return strcmp(a, b) == 0; }
static int same_loose(const char *a, const char *b) { return wexo_name_compare(a, b) == 0; }

// One search over all tables with the given comparison: special codes, then system names, then
// built-in names. System names come before the built-in ones here as in wexo_code_name, so a name
// that function shows leads back to its key. The code is written only on a match.
static int key_code_pass(int *code, const char *name, int (*same)(const char *, const char *)) {
  for (const SpecialRow &r : special_rows)
    if (same(r.name, name)) {
      *code = r.code;
      return 1;
    }
  for (int s = 0; s < 512; s++)
    if (*system_names[s] && same(system_names[s], name)) {
      *code = WEXO_KEY_BASE | s;
      return 1;
    }
  for (const KeyRow &r : key_rows)
    if (same(r.name, name)) {
      *code = WEXO_KEY_BASE | r.scan;
      return 1;
    }
  return 0;
}

int wexo_key_code(int *code, const char *name) {
  // An empty name binds nothing (it would match every key without a system name).
  if (!name || !*name) return 0;
  system_names_fill();
  // The exact pass covers every table before the loose one starts, so an exact built-in name beats
  // a system name that differs only in case or blanks.
  if (key_code_pass(code, name, same_exact) || key_code_pass(code, name, same_loose)) return 1;
  // Reads back the hex form wexo_code_name gives a nameless key. A bare "0x" is refused by the
  // test on the third character.
  if (name[0] == '0' && (name[1] == 'x' || name[1] == 'X') && name[2]) {
    unsigned v = 0;
    for (const char *p = name + 2; *p; p++) {
      if (!isxdigit((unsigned char)*p)) return 0;
      v = v * 16 + (unsigned)(isdigit((unsigned char)*p) ? *p - '0' : tolower((unsigned char)*p) - 'a' + 10);
      // Tested after each digit, so v can't overflow however long the text is. "0x11C" runs
      // through 1, 0x11 and 0x11C; a further digit would exceed 0x1FF and fail.
      if (v > 0x1FF) return 0;
    }
    *code = WEXO_KEY_BASE | (int)v;
    return 1;
  }
  return 0;
}

// Exact, case-sensitive match, unlike key names; a null window simply has no devices.
static InputDevice *device_named(WexoWindow *w, const char *name) {
  for (InputDevice *d = w ? w->devices : nullptr; d; d = d->next)
    if (strcmp(d->name, name) == 0) return d;
  return nullptr;
}

// The alias is replaced once, not followed through a chain. Key names are tried first, then a
// device button written as "Mouse.key[2]" or "Mouse button 2". Success on a device button also
// activates the device.
int wexo_binding_code(WexoWindow *w, int *code, const char *name) {
  if (!name || !*name) return 0;
  name = wexo_alias_lookup(name);
  if (wexo_key_code(code, name)) return 1;
  char dev[64];
  int n = -1;
  // A failed first pattern may already have filled dev, but the second writes it afresh. The width
  // 63 leaves room for the terminator in dev.
  if (sscanf(name, "%63[^.].key[%d]", dev, &n) != 2 && sscanf(name, "%63s button %d", dev, &n) != 2)
    return 0;
  // The button number shares the code with the device id and has only the low byte.
  if (n < 0 || n > 255) return 0;
  InputDevice *d = device_named(w, dev);
  if (!d || n >= d->buttons) return 0;
  // Stores the result of activate, or 1 for a device without one; the binding is returned either
  // way.
  d->active = d->activate ? d->activate(d) : 1;
  *code = d->id | n;
  return 1;
}

// Interned, so the name outlives the device. The 1000-character limit leaves the suffix room in
// the buffer.
const char *wexo_device_button_name(InputDevice *d, int button) {
  char text[1100];
  snprintf(text, sizeof text, "%.1000s button %d", d->name, button & 0xFF);
  return wexo_intern(text);
}

// The way back from wexo_key_code and wexo_binding_code. Null means the code belongs to no special
// row, key or listed device.
const char *wexo_code_name(WexoWindow *w, int code) {
  for (const SpecialRow &r : special_rows)
    if (r.code == code) return r.name;
  if (code < WEXO_KEY_BASE || code > (WEXO_KEY_BASE | 0x1FF)) {
    // The whole upper half must be a device id: a code with the release bit is no button.
    uint32_t id = (uint32_t)code & 0xFFFF0000u;
    // A zero upper half can't be a device, so small stray codes end here.
    if (!id) return nullptr;
    for (InputDevice *d = w ? w->devices : nullptr; d; d = d->next)
      if ((uint32_t)d->id == id) return wexo_device_button_name(d, code & 0xFF);
    return nullptr;
  }
  int scan = code & 0x1FF;
  system_names_fill();
  if (*system_names[scan]) return system_names[scan];
  for (const KeyRow &r : key_rows)
    if (r.scan == scan) return r.name;
  char text[16];
  // The last resort for a key in neither table: 0x46 without a system name becomes "0x46", which
  // wexo_key_code accepts.
  snprintf(text, sizeof text, "0x%x", scan);
  return wexo_intern(text);
}

// ---- aliases ---------------------------------------------------------------------
struct AliasNode {
  AliasNode *next;
  // Points into this same allocation, just behind the name, so the node is one block.
  const char *value;
  char name[1];                 // name, then the value after its terminator
};
static AliasNode *alias_list;

// Returns the very pointer it was given when there is no alias. wexo_alias_add relies on that
// identity, so don't return a copy.
const char *wexo_alias_lookup(const char *name) {
  for (AliasNode *a = alias_list; a; a = a->next)
    if (strcmp(a->name, name) == 0) return a->value;
  return name;
}

int wexo_alias_add(const char *name, const char *value) {
  if (!name || !value) return 0;
  // A different pointer means the name is already taken; the first alias stays in force.
  if (wexo_alias_lookup(name) != name) {
    wexo_log("Second alias for '%s' ('%s') ignored\n", name, value);
    return 0;
  }
  size_t nn = strlen(name), nv = strlen(value);
  // The node's own name byte covers one terminator and the + 1 the other. "jump" and "Space" need
  // 5 + 6 = 11 bytes, which is 1 + 4 + 5 + 1.
  AliasNode *a = (AliasNode *)malloc(sizeof(AliasNode) + nn + nv + 1);
  if (!a) {
    wexo_log("Can't alias %s to %s -- out of memory\n", name, value);
    return 0;
  }
  memcpy(a->name, name, nn + 1);
  memcpy(a->name + nn + 1, value, nv + 1);
  a->value = a->name + nn + 1;
  a->next = alias_list;
  alias_list = a;
  return 1;
}

// ---- axes --------------------------------------------------------------------------
struct AxisHandle {
  // Used without a check when reading and closing, so the handle must be closed before its device
  // is freed.
  InputDevice *device;
  int32_t index;
};

// Takes "Mouse.axis[2]" or "Mouse axis 2", after one alias replacement. The caller owns the handle
// and gives it back with wexo_axis_close.
AxisHandle *wexo_axis_open(WexoWindow *w, const char *name) {
  if (!w || !name) return nullptr;
  name = wexo_alias_lookup(name);
  char dev[64];
  int n = -1;
  if (sscanf(name, "%63[^.].axis[%d]", dev, &n) != 2 && sscanf(name, "%63s axis %d", dev, &n) != 2)
    return nullptr;
  if (n < 0) return nullptr;
  InputDevice *d = device_named(w, dev);
  if (!d || n >= d->axes) return nullptr;
  AxisHandle *a = (AxisHandle *)malloc(sizeof(AxisHandle));
  if (!a) return nullptr;
  a->device = d;
  a->index = n;
  // Only the first open axis acquires the device. If that fails, the count is still 0, so the next
  // open tries again.
  if (d->open_axes == 0 && d->acquire && !d->acquire(d)) {
    free(a);
    return nullptr;
  }
  d->open_axes++;
  return a;
}

void wexo_axis_close(AxisHandle *a) {
  if (!a) return;
  InputDevice *d = a->device;
  // Mirrors the open: the last axis closed releases the device, and the first test keeps the count
  // from going below 0.
  if (d->open_axes > 0 && --d->open_axes == 0 && d->release) d->release(d);
  free(a);
}

// Gives 0 for a null handle or a device that can't read axes. A read can change state: the mouse
// clears its movement, so a second handle on the same axis sees only what came after.
int wexo_axis_read(AxisHandle *a) {
  if (!a || !a->device->read_axis) return 0;
  return a->device->read_axis(a->device, a->index);
}

// The result can be walked without a null check: lacking a window or list, it is a shared empty
// list with just the terminator.
const char *const *wexo_input_names(WexoWindow *w) {
  static const char *const none[1] = {nullptr};
  if (!w || !w->input_names) return none;
  return w->input_names;
}
