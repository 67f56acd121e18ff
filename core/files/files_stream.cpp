// Streams: plain files, windows inside ".saf" archives, memory, and gzip data
// inflated on the fly (headers parsed here, raw inflate by zlib); open modes
// including the "~" backup modes.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "core/files/files_local.h"
#include "platform/wexo.h"

// Opens, reads, seeks and writes byte streams over files, archive windows, memory and gzip data.
// fs_open_in tries a path or the data folders through fs_open_path and then, for reads, the file
// table; stream_init sets the common state before a window or gzip input is attached. Reads take
// the pushback byte first and then draw on the source, with gzip input passing through gz_refill,
// inflate and an output buffer. The position counts delivered bytes, inflated ones for gzip,
// including a byte waiting in pushback. fs_close_in releases the inflater and file, and fs_close
// frees the Stream as well.
int64_t fs_gz_max_bytes = (int64_t)1 << 30;

int fs_mode_reads(const char *mode) { return strchr(mode, 'r') && !strchr(mode, '+'); }

static void stream_init(Stream *s, FILE *f, const char *name) {
  // Clears only the fields declared before name, so a field that must start at zero has to stand
  // ahead of it in the struct.
  memset(s, 0, offsetof(Stream, name));
  s->file = f;
  // The largest int32 stands for no limit; opens of a window or of memory overwrite it afterwards.
  s->size = 2147483647;
  s->pushback = -1;
  snprintf(s->name, sizeof s->name, "%s", name);
}

// Reading opens take regular files only. The open itself must not block: a FIFO
// waits for a writer in open(), so it is opened non-blocking and checked first.
FILE *fs_fopen_read(const char *path, const char *mode) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  int fl = fcntl(fd, F_GETFL);
  // Non-blocking mode was needed only for the open; stdio should get ordinary blocking reads.
  if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  FILE *f = fdopen(fd, mode);
  // On success the FILE owns the descriptor and fclose closes it; on failure it is still ours to
  // close.
  if (!f) close(fd);
  return f;
}

static FILE *open_file(const char *path, const char *mode) {
  // Only pure reading modes get the regular-file check; "r+" counts as writing and goes to fopen.
  return fs_mode_reads(mode) ? fs_fopen_read(path, mode) : fopen(path, mode);
}

// Copies an existing file to the first free "%s.~%d~" and then opens it with mode.
static FILE *open_with_backup(const char *path, const char *mode) {
  FILE *old = fs_fopen_read(path, "rb");
  // With no readable regular file at the path there is nothing to copy, so the open goes ahead
  // without a backup.
  if (!old) return open_file(path, mode);
  char backup[FS_PATH_MAX + 16];
  int i;
  for (i = 1; i <= 9999; i++) {
    snprintf(backup, sizeof backup, "%s.~%d~", path, i);
    struct stat bst;
    // lstat does not follow links, so a dangling symbolic link also counts as a taken name.
    if (lstat(backup, &bst) != 0) break;
  }
  FILE *b = i <= 9999 ? fopen(backup, "wb") : nullptr;
  unsigned char *buf = b ? (unsigned char *)malloc(65536) : nullptr;
  int ok = buf != nullptr;
  while (ok) {
    size_t n = fread(buf, 1, 65536, old);
    if (n && fwrite(buf, 1, n, b) != n) ok = 0;
    // A short read means either the end of the file or an error, and only ferror tells them apart.
    if (n < 65536) {
      if (ferror(old)) ok = 0;
      break;
    }
  }
  free(buf);
  fclose(old);
  // Buffered bytes may reach the disk only at fclose, so its failure also means an incomplete
  // backup.
  if (b && fclose(b) != 0) ok = 0;
  // The path is opened with the caller's mode only after the copy is complete. A "w" mode
  // truncates, so opening earlier would destroy the data being saved.
  return ok ? open_file(path, mode) : nullptr;
}

int fs_open_path(Stream *s, const char *path, const char *mode) {
  if (!s || !path || !mode) return 0;
  size_t plen = strlen(path);
  if (plen >= FS_PATH_MAX) return 0;  // never a cut name: it could be another file
  const char *m = mode[0] == '~' ? mode + 1 : mode;
  int reads = fs_mode_reads(m);
  if (!reads) fs_make_parent_folders(path);
  FILE *f;
  if (mode[0] == '~') {
    if (plen > 1000) return 0;
    f = open_with_backup(path, m);
  } else {
    f = open_file(path, m);
  }
  int gz = 0;
  // Tried only for reads when the plain name did not open. Three more characters and the
  // terminator must fit, and the four bytes copied below include that terminator.
  if (!f && reads && plen + 3 < FS_PATH_MAX) {
    char gzpath[FS_PATH_MAX];
    memcpy(gzpath, path, plen);
    memcpy(gzpath + plen, ".gz", 4);
    f = open_file(gzpath, m);
    gz = 1;
  }
  if (!f) return 0;
  stream_init(s, f, path);
  s->gzip = gz;
  if (gz && !fs_gz_open(s)) {
    fs_close_in(s);
    return 0;
  }
  return 1;
}

int fs_create_new(Stream *s, const char *path, unsigned perm) {
  if (!s || !path || strlen(path) >= FS_PATH_MAX) return 0;
  fs_make_parent_folders(path);
  struct stat st;
  // Removing the old entry makes the open below create a new file, so other hard links to the old
  // one keep their contents. A folder is left alone and makes the open fail.
  if (lstat(path, &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path);
  // O_EXCL makes the call fail if the name has reappeared since the unlink, rather than open what
  // is there.
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, (mode_t)(perm & 0777));
  if (fd < 0) return 0;
  fchmod(fd, (mode_t)(perm & 0777));  // exactly these bits, whatever the umask
  FILE *f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(path);
    return 0;
  }
  stream_init(s, f, path);
  return 1;
}

int fs_open_in(Stream *s, const char *name, const char *mode) {
  if (!s || !name || !mode) return 0;
  fs_build_table();
  if (name[0] != '@') return fs_open_path(s, name, mode);
  const char *rel = name + 1;
  if (!fs_name_safe(rel)) return 0;
  // Folders are tried in index order, so a file in an earlier folder hides one of the same name in
  // a later folder or in the table.
  for (int i = 0; fs_data_dir(i); i++) {
    char path[FS_AT_MAX + 1];
    int n = snprintf(path, sizeof path, "%s%s", fs_data_dir(i), rel);
    // A path too long for one folder may still fit behind a shorter folder name.
    if (n < 0 || n >= (int)sizeof path) continue;
    if (fs_open_path(s, path, mode)) {
      // Restores the "@" name the caller used, which log messages then show instead of the full
      // path.
      snprintf(s->name, sizeof s->name, "%s", name);
      return 1;
    }
  }
  const char *m = mode[0] == '~' ? mode + 1 : mode;
  if (!fs_mode_reads(m)) return 0;  // a write never goes into the table
  int gz = 0;
  const FileEntry *row = fs_table_find(rel, &gz);
  if (!row) return 0;
  FILE *f = fs_fopen_read(row->path, "rb");
  if (!f) return 0;
  if (fseek(f, row->offset, SEEK_SET) != 0) {
    fclose(f);
    return 0;
  }
  stream_init(s, f, name);
  // The window must be set after stream_init, which resets size, and before fs_gz_open, which
  // takes size as the compressed length.
  s->base = row->offset;
  s->size = row->size;
  s->gzip = gz;
  if (gz && !fs_gz_open(s)) {
    fs_close_in(s);
    return 0;
  }
  return 1;
}

Stream *fs_open(const char *name, const char *mode) {
  Stream *s = (Stream *)malloc(sizeof(Stream));
  if (!s) return nullptr;
  if (!fs_open_in(s, name, mode)) {
    free(s);
    return nullptr;
  }
  return s;
}

// The bytes are not copied, so data must outlive the stream. Null data or a negative size gives an
// empty stream.
int fs_open_memory(Stream *s, const void *data, int32_t size) {
  stream_init(s, nullptr, "(memory)");
  s->mem = (const uint8_t *)data;
  s->size = size < 0 || !data ? 0 : size;
  return 1;
}

int fs_open_memory_gz(Stream *s, const void *data, int32_t size) {
  fs_open_memory(s, data, size);
  s->gzip = 1;
  if (!fs_gz_open(s)) {
    fs_close_in(s);
    return 0;
  }
  return 1;
}

int fs_close_in(Stream *s) {
  if (!s) return -1;
  // gz_live is set once inflateInit2 has succeeded. Clearing it and the file pointer lets a second
  // close find nothing to release.
  if (s->gz_live) inflateEnd(&s->zs);
  s->gz_live = 0;
  // For a written file this result matters, because buffered data may fail to reach the disk only
  // now.
  int r = s->file ? fclose(s->file) : 0;
  s->file = nullptr;
  s->mem = nullptr;
  s->size = 0;
  s->pushback = -1;
  return r;
}

void fs_close(Stream *s) {
  if (!s) return;
  fs_close_in(s);
  free(s);
}

// Also reports a stream stopped by the inflated size limit, not just broken data.
int fs_damaged(const Stream *s) { return s && s->gz_damaged; }

// ---- gzip ------------------------------------------------------------------------

// Next block of compressed input, never past the window; bytes read.
static int gz_refill(Stream *s) {
  // gz_used counts compressed bytes already fetched, so a gzip entry inside an archive never reads
  // into the bytes behind its window.
  int64_t left = (int64_t)s->gz_limit - s->gz_used;
  if (left <= 0) return 0;
  size_t want = left < FS_GZ_IN ? (size_t)left : (size_t)FS_GZ_IN;
  size_t got;
  if (s->mem) {
    memcpy(s->gz_in, s->mem + s->gz_used, want);
    got = want;
  } else if (s->file) {
    got = fread(s->gz_in, 1, want, s->file);
  } else {
    got = 0;
  }
  s->gz_used += (int32_t)got;
  s->zs.next_in = s->gz_in;
  s->zs.avail_in = (uInt)got;
  return (int)got;
}

// Next compressed byte, or -1; refills only when allowed.
static int gz_byte(Stream *s, int refill) {
  if (s->zs.avail_in == 0 && (!refill || gz_refill(s) == 0)) return -1;
  s->zs.avail_in--;
  return *s->zs.next_in++;
}

// The rest of a member header (RFC 1952) behind its first byte; every field bounded.
static int gz_header_rest(Stream *s, int first, int refill) {
  // Each gz_byte call consumes a byte, so the left-to-right order of these tests is the order of
  // the header fields.
  if (first != 0x1f || gz_byte(s, refill) != 0x8b || gz_byte(s, refill) != 8) return 0;
  int flags = gz_byte(s, refill);
  if (flags < 0 || flags >= 32) return 0;
  for (int i = 0; i < 6; i++)
    if (gz_byte(s, refill) < 0) return 0;
  if (flags & 4) {
    int lo = gz_byte(s, refill), hi = gz_byte(s, refill);
    if (lo < 0 || hi < 0) return 0;
    // The length is little-endian: bytes 5 and 1 give 5 + 256 = 261 bytes to skip.
    for (int n = lo | hi << 8; n > 0; n--)
      if (gz_byte(s, refill) < 0) return 0;
  }
  // Bits 8 and 16 announce the file name and the comment, each ended by a zero byte.
  for (int f = 8; f <= 16; f += 8) {
    if (!(flags & f)) continue;
    int c;
    do c = gz_byte(s, refill);
    while (c > 0);
    if (c < 0) return 0;
  }
  if (flags & 2) {
    if (gz_byte(s, refill) < 0 || gz_byte(s, refill) < 0) return 0;
  }
  return 1;
}

static void gz_damage(Stream *s) {
  if (!s->gz_damaged) wexo_log("Warning: corrupt gzip data in '%.900s'\n", s->name);
  // Setting gz_end stops further inflation, but bytes already inflated are still delivered by
  // fs_gz_read.
  s->gz_damaged = 1;
  s->gz_end = 1;
}

int fs_gz_open(Stream *s) {
  // size changes meaning here: the compressed length moves to gz_limit, and size then bounds the
  // inflated position.
  s->gz_limit = s->size;
  s->gz_used = 0;
  s->size = 2147483647;
  s->gz_end = 0;
  memset(&s->zs, 0, sizeof s->zs);
  gz_refill(s);
  // The first header must lie in the first block.
  if (!gz_header_rest(s, gz_byte(s, 0), 0)) return 0;
  // The negative window size selects raw deflate, so zlib expects no header or trailer; both are
  // handled in this file.
  if (inflateInit2(&s->zs, -15) != Z_OK) return 0;
  s->gz_live = 1;
  s->gz_crc = (uint32_t)crc32(0L, Z_NULL, 0);
  s->gz_member_len = 0;
  s->gz_total = 0;
  s->zs.next_out = s->gz_out;
  s->zs.avail_out = FS_GZ_OUT;
  // gz_out_pos equal to next_out means that no inflated bytes are waiting.
  s->gz_out_pos = s->gz_out;
  return 1;
}

// At the end of a member: check its trailer, then go on with a following member.
static void gz_member_end(Stream *s) {
  uint32_t crc = 0, len = 0;
  // inflate stops right behind the deflate data, so the next eight bytes are the CRC and the
  // length, both little-endian.
  for (int i = 0; i < 8; i++) {
    int b = gz_byte(s, 1);
    if (b < 0) {
      gz_damage(s);
      return;
    }
    if (i < 4) crc |= (uint32_t)b << (8 * i);
    else len |= (uint32_t)b << (8 * (i - 4));
  }
  if (crc != s->gz_crc || len != s->gz_member_len) {
    gz_damage(s);
    return;
  }
  int first = gz_byte(s, 1);
  if (first < 0) {
    s->gz_end = 1;
    return;
  }
  // Bytes that do not form another member end the stream with a warning but do not mark it as
  // damaged.
  if (!gz_header_rest(s, first, 1) || inflateReset(&s->zs) != Z_OK) {
    wexo_log("Warning: trailing garbage ignored in '%.900s'\n", s->name);
    s->gz_end = 1;
    return;
  }
  // The checksum and length start afresh for each member, while gz_total runs on so that the size
  // limit covers them all.
  s->gz_crc = (uint32_t)crc32(0L, Z_NULL, 0);
  s->gz_member_len = 0;
}

int fs_gz_read(Stream *s, void *dst, int count) {
  uint8_t *out = (uint8_t *)dst;
  int done = 0;
  // Capped at the largest int32 because the stream's size and position are kept in that range.
  int64_t max_total = fs_gz_max_bytes < 2147483647 ? fs_gz_max_bytes : 2147483647;
  for (;;) {
    size_t waiting = (size_t)(s->zs.next_out - s->gz_out_pos);
    if (waiting) {
      size_t take = (size_t)(count - done) < waiting ? (size_t)(count - done) : waiting;
      memcpy(out + done, s->gz_out_pos, take);
      s->gz_out_pos += take;
      done += (int)take;
    }
    if (done >= count || s->gz_end || !s->gz_live) return done;
    // The loop gets here only after the waiting bytes were all handed out, so the output buffer
    // can be reused from its start.
    s->zs.next_out = s->gz_out;
    s->zs.avail_out = FS_GZ_OUT;
    s->gz_out_pos = s->gz_out;
    if (s->zs.avail_in == 0 && gz_refill(s) == 0) {
      gz_damage(s);  // the data ends inside a member
      continue;
    }
    int64_t room = max_total - s->gz_total;
    if (room <= 0) {
      if (!s->gz_damaged)
        wexo_log("Warning: gzip data in '%.900s' inflates past %lld bytes\n", s->name,
                 (long long)max_total);
      s->gz_damaged = 1;
      s->gz_end = 1;
      continue;
    }
    // Shrinks the output space so that inflate cannot pass the limit: with 100 bytes of room it
    // makes at most 100.
    if (room < FS_GZ_OUT) s->zs.avail_out = (uInt)room;
    uint8_t *before = s->zs.next_out;
    int r = inflate(&s->zs, Z_NO_FLUSH);
    size_t made = (size_t)(s->zs.next_out - before);
    s->gz_crc = (uint32_t)crc32(s->gz_crc, before, (uInt)made);
    s->gz_member_len += (uint32_t)made;
    s->gz_total += (int64_t)made;
    if (r == Z_STREAM_END) gz_member_end(s);
    else if (r != Z_OK) gz_damage(s);  // broken data never loops without progress
  }
}

// ---- reading ---------------------------------------------------------------------

int fs_getc(Stream *s) {
  if (s->pushback >= 0) {
    // This byte was counted in pos when fs_peek fetched it, so pos stays as it is.
    int c = s->pushback;
    s->pushback = -1;
    return c;
  }
  if (s->pos >= s->size) return -1;
  int c;
  if (s->gzip) {
    if (s->gz_out_pos < s->zs.next_out) {
      c = *s->gz_out_pos++;
    } else {
      uint8_t b;
      if (fs_gz_read(s, &b, 1) != 1) return -1;
      c = b;
    }
  } else if (s->mem) {
    c = s->mem[s->pos];
  } else if (s->file) {
    // Skips stdio's per-byte locking, so threads must not share a stream without a lock of their
    // own.
    c = getc_unlocked(s->file);
    if (c == EOF) return -1;
  } else {
    return -1;
  }
  s->pos++;
  return c;
}

int fs_peek(Stream *s) {
  if (s->pushback >= 0) return s->pushback;
  int c = fs_getc(s);
  // End of data is not stored, so a later call asks the source again.
  if (c >= 0) s->pushback = c;
  return c;
}

char *fs_gets(Stream *s, char *buf, int n) {
  if (!buf || n <= 0) return nullptr;
  int i = 0;
  // Leaves room for the terminator and keeps the newline: with n = 5, "abcdef" gives "abcd" and
  // the rest stays for the next call.
  while (i < n - 1) {
    int c = fs_getc(s);
    if (c < 0) break;
    buf[i++] = (char)c;
    if (c == '\n') break;
  }
  buf[i] = 0;
  return (i == 0 && n > 1) ? nullptr : buf;
}

int fs_read(Stream *s, void *buf, int count) {
  if (count <= 0) return 0;
  uint8_t *out = (uint8_t *)buf;
  int got = 0;
  if (s->pushback >= 0) {
    out[0] = (uint8_t)s->pushback;
    s->pushback = -1;
    got = 1;
    count--;
  }
  // Stops at the end of the window, since the archive file itself goes on with other entries.
  int32_t left = s->size - s->pos;
  if (count > left) count = left;
  if (count <= 0) return got;
  int n;
  if (s->gzip) {
    n = fs_gz_read(s, out + got, count);
  } else if (s->mem) {
    memcpy(out + got, s->mem + s->pos, (size_t)count);
    n = count;
  } else if (s->file) {
    n = (int)fread(out + got, 1, (size_t)count, s->file);
  } else {
    n = 0;
  }
  s->pos += n;
  return got + n;
}

int fs_seek(Stream *s, int32_t position) {
  // The unsigned comparison also refuses negative positions: -1 becomes 4294967295. A position
  // equal to size is refused too, as is any seek in gzip data.
  if (s->gzip || (uint32_t)position >= (uint32_t)s->size) return 0;
  s->pushback = -1;
  if (s->mem) {
    s->pos = position;
    return 1;
  }
  if (!s->file || fseek(s->file, (long)s->base + position, SEEK_SET) != 0) return 0;
  s->pos = position;
  return 1;
}

// ---- writing ---------------------------------------------------------------------

int fs_putc(Stream *s, int c) { return s->file && fputc(c, s->file) != EOF ? 1 : 0; }

// The writing calls go straight to the FILE and leave pos, size and pushback unchanged; memory
// streams have no file and are refused.
int fs_puts(Stream *s, const char *text) { return s->file ? fputs(text, s->file) : EOF; }

int fs_write(Stream *s, const void *data, int count) {
  if (!s->file || count <= 0) return 0;
  // Items are one byte long, so the result is the number of bytes written, which is below count on
  // an error.
  return (int)fwrite(data, 1, (size_t)count, s->file);
}

int fs_printf(Stream *s, const char *fmt, ...) {
  if (!s->file) return -1;
  va_list ap;
  va_start(ap, fmt);
  int r = vfprintf(s->file, fmt, ap);
  va_end(ap);
  return r;
}

int fs_flush(Stream *s) { return s->file ? fflush(s->file) : EOF; }
