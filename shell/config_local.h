// The settings table shared by the records and the settings-file reader and writer.
#ifndef SHELL_CONFIG_LOCAL_H
#define SHELL_CONFIG_LOCAL_H

#include "shell/config.h"

enum { CFG_INT, CFG_CHOICE, CFG_SLIDER, CFG_TEXT, CFG_SLOT_LINES, CFG_HISTORY_LINES };

struct CfgKey {
  const char *key;               // the file's key; a "%02d" pattern for the line groups
  int kind;
  void *record;
  double def;                    // integer, slider value or choice index
  const char *def_text;          // text entries
  const char *const *options;    // built-in options of a choice
  int32_t option_count;
};

// In the order config_write writes them.
extern const CfgKey cfg_keys[];
extern const int cfg_key_count;
extern const char *const cfg_control_defaults[CONTROL_SETTING_COUNT];
int cfg_slot_default(int slot);

#endif
