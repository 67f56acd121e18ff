// Data folders, the data file table, ".saf" archives, streams (plain, archive
// member, gzip, memory) and the game's own formatted input.
//
// Names that begin with "@" are data-relative: reads look in the home folder,
// then the data folder (each also with ".gz"), then in the file table (letter
// case ignored, archive members included); writes go to the first data folder
// that accepts them, normally the home folder. "@" names holding ".." parts or
// starting with "/" are refused, so that they never leave the data folders. Folder
// tries follow the exact letter case; only files present when the table was built are
// also found with another case.
#ifndef CORE_FILES_H
#define CORE_FILES_H

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <zlib.h>

// ---- data folders and file table ------------------------------------------------

// One row of the file table: a loose file or a member of a ".saf" archive.
struct FileEntry {
  const char *path;   // real path to open (the archive's path for a member)
  const char *name;   // data-relative name, "/" separators, no "@"
  int32_t offset;     // start of the data inside path (0 for a loose file)
  int32_t size;       // length of the data
  int32_t priority;   // folder index for loose files; folders + archive ordinal for members
};

// Data folder i ("/"-terminated; 0 is the home folder when there is one), or null
// when i is out of range. The list is built on the first call and kept for the run.
const char *fs_data_dir(int index);
// Folder 0 when it is the per-user home folder ($XDG_DATA_HOME/Vorlane/), else null.
const char *fs_home_folder(void);
// New heap string: both texts joined, "\" turned into "/", runs of "/" collapsed;
// null when either is null or memory runs out. The caller frees it.
char *path_join(const char *first, const char *second);
// Builds the file table and name list once; 1, or 0 when the name list cannot be allocated.
int fs_build_table(void);
// Sorted (strcmp), null-terminated list of distinct data-relative names; lives for the run.
// Files created after the table was built are not in it.
const char *const *fs_list_files(void);
// Renames a file; "@" names are taken in the home folder. Fails (0) when the target
// already exists, a name does not fit or an "@" name holds ".." or a leading "/"; 1 on success.
int fs_rename(const char *old_name, const char *new_name);
// Creates the home folder and asks the desktop to open it (xdg-open, not waited for).
void fs_open_home_folder(void);
// Start-up check: creates the home folder, names the log "<home>lastlog.txt", and returns 1
// when a data folder's "zzzz.saf" has the expected digest (VORLANE_DATA_DIGEST), else 0.
int fs_find_data(void);
// As fs_find_data, against the given 40 hex digits instead of the built-in digest.
int fs_find_data_expect(const char *digest_hex);
// RIPEMD-160 of the first MiB of "<folder>zzzz.saf" into out; 1, or 0 when it cannot be opened.
int fs_data_digest(const char *folder, uint8_t out[20]);

// ---- streams ----------------------------------------------------------------------

enum {
  FS_GZ_IN = 16384,   // compressed input block
  FS_GZ_OUT = 1024,   // inflated output block
  FS_PATH_MAX = 1024  // longest real path, terminator included
};

// The one file object. Fields are the stream layer's; callers only read `pos`.
struct Stream {
  FILE *file;              // null for a memory stream
  int32_t base;            // start of the window in the file
  int32_t size;            // length of the window (2147483647 when unbounded)
  int32_t pos;             // bytes delivered so far (inflated bytes for gzip)
  int32_t pushback;        // one pushed-back byte 0..255, or -1
  int32_t gzip;            // data is gzip-compressed
  int32_t gz_limit;        // compressed bytes available in the window
  int32_t gz_used;         // compressed bytes read so far
  int32_t gz_end;          // inflation has ended (end of data or damage)
  int32_t gz_damaged;      // bad CRC or length, damaged data, or the inflate limit was met
  int32_t gz_live;         // zs holds an initialised inflater
  uint32_t gz_crc;         // CRC-32 of the current member's inflated bytes
  uint32_t gz_member_len;  // inflated length of the current member, mod 2^32
  int64_t gz_total;        // inflated bytes of the whole stream
  const uint8_t *mem;      // memory stream data (file is null)
  z_stream zs;
  uint8_t *gz_out_pos;     // next inflated byte not yet delivered
  char name[FS_PATH_MAX];  // what was opened, for warnings
  uint8_t gz_in[FS_GZ_IN];
  uint8_t gz_out[FS_GZ_OUT];
};

// New stream from a real path or "@" name with an fopen mode ("rb", "wb", "~wb", ...);
// null on failure, no message. The caller owns it until fs_close.
Stream *fs_open(const char *name, const char *mode);
// Ends inflation, closes the file and frees the record; null is ignored.
void fs_close(Stream *s);
// fs_open into the caller's record; 1 or 0.
int fs_open_in(Stream *s, const char *name, const char *mode);
// Opens a real path (no "@" resolution; ".gz" retry for reading modes); 1 or 0.
int fs_open_path(Stream *s, const char *path, const char *mode);
// Creates a new file at a real path for writing ("wb"), never through a symbolic link:
// a file or link already of that name is removed first, and the file is made with
// O_EXCL and O_NOFOLLOW. The permission bits are perm (0644 for a fresh settings file,
// the old file's own when it replaces one). 1 or 0 (a folder of that name stays).
int fs_create_new(Stream *s, const char *path, unsigned perm);
// Read-only stream over memory that stays owned by the caller and must outlive it; returns 1.
int fs_open_memory(Stream *s, const void *data, int32_t size);
// Closes like fs_close but keeps the record (file becomes null); the runtime close result.
int fs_close_in(Stream *s);

// Next byte 0..255, or -1 at the end of the window or data.
int fs_getc(Stream *s);
// Next byte without consuming it (it becomes the pushback), or -1.
int fs_peek(Stream *s);
// Like fgets: up to n - 1 bytes through the first line feed, zero-terminated;
// null when nothing could be read.
char *fs_gets(Stream *s, char *buf, int n);
// Reads up to count bytes (never past the window); bytes delivered.
int fs_read(Stream *s, void *buf, int count);
// Positions inside the window; 0 for gzip streams, positions at or past the window's
// end, and failed seeks; 1 on success.
int fs_seek(Stream *s, int32_t position);
// 1 when gzip data of this stream was found damaged (bad CRC or length, broken
// deflate data, truncated, or the inflate limit); the bytes delivered stay delivered.
int fs_damaged(const Stream *s);

// Writers pass straight to the runtime on the file.
int fs_putc(Stream *s, int c);                 // 1 when written, else 0
int fs_puts(Stream *s, const char *text);      // the runtime fputs result
int fs_write(Stream *s, const void *data, int count);  // bytes written
int fs_printf(Stream *s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int fs_flush(Stream *s);                       // the runtime fflush result

// ---- formatted input -----------------------------------------------------------------
// Conversions %d %i %o %x %X %f %s %c %[...] %n %%, widths, "*", sizes h l ll L q.
// Numbers are parsed here, independent of locale; "nan" and "inf" are not numbers.
// "l" and "ll" widen only %f; integers are stored as int (short with "h").

// Number of conversions stored; -1 when a literal does not match, or when the data
// ends before the first conversion.
// The compiler checks the pointers against the format as for scanf; pass int* for every
// integer conversion without "h" (never long*).
int fs_scanf(Stream *s, const char *fmt, ...) __attribute__((format(scanf, 2, 3)));
int fs_vscanf(Stream *s, const char *fmt, va_list ap) __attribute__((format(scanf, 2, 0)));
// fs_scanf over a zero-terminated text.
int fs_sscanf(const char *text, const char *fmt, ...) __attribute__((format(scanf, 2, 3)));

enum { FS_SCAN_SHORT = 1, FS_SCAN_SKIP = 2 };
// The integer conversion behind %d %i %o %x %X (base 0 = %i) with the width and the
// FS_SCAN_ flags; stores through the next pointer of *ap unless skipped. 1 stored or
// skipped, 0 no number, -1 end of data.
int fs_scan_int(Stream *s, va_list *ap, int base, int width, int flags);
// Next "%d" value, or -2147483648 when there is none.
int fs_read_int(Stream *s);
// Skips blank space and whole lines beginning with "#"; returns 0.
int fs_skip_comments(Stream *s);

#endif
