// State shared by the data-folder, stream and formatted-input files.
#ifndef CORE_FILES_LOCAL_H
#define CORE_FILES_LOCAL_H

#include <stdio.h>

#include "core/files/files.h"

enum {
  FS_AT_MAX = 511,        // longest "@" join or rename path
  FS_MAX_FOLDERS = 2
};

// Number of data folders.
int fs_data_dir_count(void);
// Creates every missing folder on the way to the file at path (failures ignored).
void fs_make_parent_folders(const char *path);
void fs_reset_folders(void);
void fs_reset_table(void);

// 1 when the mode reads ("r" and no "+").
int fs_mode_reads(const char *mode);
// 1 when a data-relative name stays inside its folder: no ".." part, no leading "/" or "\".
int fs_name_safe(const char *name);
// The file table row that a reading open of the data-relative name falls back to
// (letter case ignored, the ".gz" form too), or null; *gz set for a ".gz" row.
const FileEntry *fs_table_find(const char *name, int *gz);
// The table rows, for the stream layer and tests.
const FileEntry *fs_table_rows(int *count);
// Reads the gzip header at the window's start and starts inflation; 1 or 0.
int fs_gz_open(Stream *s);
// Inflated bytes into dst, at most count; fewer only at the end of the data.
int fs_gz_read(Stream *s, void *dst, int count);

// A gzip stream over memory owned by the caller (fuzzing); 1 or 0.
int fs_open_memory_gz(Stream *s, const void *data, int32_t size);

// Opens a regular file for reading without ever blocking on it: a FIFO, a device or
// a folder is refused (null), as is anything that fails to open.
FILE *fs_fopen_read(const char *path, const char *mode);

// Bounds of the file table: loose files in all, and folders per data folder. A walk
// that reaches one logs a warning and lists no more.
extern int fs_table_max_files, fs_table_max_folders;

// Largest number of inflated bytes one stream delivers (a guard against gzip bombs).
extern int64_t fs_gz_max_bytes;

// Tests only: forget the folder list and the file table so that the next call
// builds them again from the environment. Pointers returned earlier become invalid.
void fs_reset(void);

#endif
