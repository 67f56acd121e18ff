// The texture and image caches by name, ".seq" animations and the generation sweep.
#include <ctype.h>
#include <stddef.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "core/files/files.h"
#include "core/image/image.h"
#include "core/texture/texture_local.h"
#include "core/util/console.h"
#include "core/util/util.h"
#include "platform/wexo.h"
#include "shell/shell.h"

// Maps names to GL textures and to RGBA images in memory, so that a cached file need not be
// decoded again. On a miss the file's first token picks a decoder, and the pixels are reduced,
// uploaded or kept, and entered under their name. Entries are stamped with texture_generation,
// which the sweep compares to decide what to free. A ".seq" file also adds an animation to
// anim_list, tied to its texture entry by the GL id alone. The generation must therefore be bumped
// before a track's lookups, and the sweep run after them.
int texture_generation;
int texture_bytes;

// The vectors hold pointers to separately allocated entries, so an entry keeps its address when a
// vector grows or closes a gap.
static GrowVec tex_cache, img_cache, anim_list;
static int tex_cache_ready, img_cache_ready;

static void console(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 1023 characters is cut. Callers bound names with a precision such as %.900s so that
// the words after the name still fit.
static void console(const char *fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  con_print(buf);
}

// A power of two has a single bit set, so n & (n - 1) clears it to 0: 128 & 127 is 0, while 96 &
// 95 is 64. The n >= 1 test keeps 0 from passing.
int tex_is_pow2(int n) { return n >= 1 && (n & (n - 1)) == 0; }

// One flag covers both the texture cache and the animation list, which is why the animation calls
// test tex_cache_ready before they touch anim_list. The image cache has its own flag, as it is
// used without GL too.
static void caches_init(void) {
  if (!tex_cache_ready) {
    growvec_init(&tex_cache, sizeof(TextureEntry *));
    growvec_init(&anim_list, sizeof(TextureAnim *));
    tex_cache_ready = 1;
  }
}

// Index of the first entry whose name equals the asked one exactly or ignoring letter case;
// the second kind warns. -1 on a miss.
static int cache_lookup(GrowVec *v, size_t name_offset, const char *name) {
  for (int i = 0; i < v->count; i++) {
    // Both entry types keep their name inline at different offsets, so the caller passes the
    // offset and one search serves both caches.
    const char *entry = ((char **)v->data)[i] + name_offset;
    if (strcmp(entry, name) == 0) return i;
    if (strcasecmp(entry, name) == 0) {
      console("Warning: case mismatch on '%.900s'", name);
      return i;
    }
  }
  return -1;
}

static void repeat_flags(const char *name, int *s, int *t) {
  // "-repeat." does not occur inside "-hrepeat." or "-vrepeat.", because the dash must come right
  // before the r. The closing dot ties the mark to the end of a name part.
  int both = strstr(name, "-repeat.") != nullptr;
  *s = both || strstr(name, "-hrepeat.") != nullptr;
  *t = both || strstr(name, "-vrepeat.") != nullptr;
}

static Stream *open_or_report(const char *name) {
  Stream *s = fs_open(name, "rb");
  if (!s && debug_level) console("Can't open texture \"%.900s\"", name);
  return s;
}

// ---- reduction and resampling -----------------------------------------------------

static size_t chain_bytes(int w, int h, int channels) {
  // A chain is one block with the levels one after another, level 0 first, so its size is the
  // pixel count of all levels times the channels.
  return img_chain_pixels(w, h) * (size_t)channels;
}

// Levels dropped while both sides are above 128, at most `drop`.
static int levels_to_drop(int w, int h, int drop) {
  int n = 0;
  // Both sides must be above 128, so the shorter one decides: 1024x256 with drop 3 loses one
  // level, giving 512x128, and stops there.
  while (n < drop && w > 128 && h > 128) {
    w = w / 2 > 1 ? w / 2 : 1;
    h = h / 2 > 1 ? h / 2 : 1;
    n++;
  }
  return n;
}

// Byte offset of a level inside a chain, with that level's size. The halving must match the
// chain's layout: rounded down, never below 1. One level into a 256x256 RGBA chain is 262144
// bytes.
static size_t level_offset(int w, int h, int levels, int channels, int *lw, int *lh) {
  size_t off = 0;
  for (int i = 0; i < levels; i++) {
    off += (size_t)w * h * channels;
    w = w / 2 > 1 ? w / 2 : 1;
    h = h / 2 > 1 ? h / 2 : 1;
  }
  *lw = w;
  *lh = h;
  return off;
}

// Rounds up, so 100 gives 128 and 128 stays. The shift would overflow for n above 2^30; callers
// check the size first.
static int next_pow2(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Level 0 resampled up to powers of two by nearest neighbour, with a new chain; null when
// the result would be too large.
static uint8_t *resample_pow2(const uint8_t *src, int w, int h, int channels, int *nw, int *nh) {
  int W = next_pow2(w), H = next_pow2(h);
  if (!img_size_ok(W, H)) return nullptr;
  uint8_t *out = (uint8_t *)xmalloc(chain_bytes(W, H, channels));
  for (int y = 0; y < H; y++) {
    // The 64-bit product cannot overflow, and since y < H the result stays below h: for h = 100
    // and H = 128, the last row 127 reads source row 99.
    int sy = (int)((int64_t)y * h / H);
    for (int x = 0; x < W; x++) {
      int sx = (int)((int64_t)x * w / W);
      memcpy(out + ((size_t)y * W + x) * channels, src + ((size_t)sy * w + sx) * channels,
             (size_t)channels);
    }
  }
  // Only level 0 was filled above; the smaller levels are built from it, because those of the
  // source have other sizes.
  img_build_mips(out, W, H, channels, 0);
  *nw = W;
  *nh = H;
  return out;
}

// Takes over the buffer in every case, so the caller must go on with the returned pointer alone.
// The sizes are written back only on success.
uint8_t *img_reduce_pow2(uint8_t *pixels, int *width, int *height, int channels, int drop) {
  int w = *width, h = *height;
  if (!pixels || !img_size_ok(w, h) || channels < 1 || channels > 4) {
    free(pixels);
    return nullptr;
  }
  int n = levels_to_drop(w, h, drop);
  if (n > 0) {
    int lw, lh;
    size_t off = level_offset(w, h, n, channels, &lw, &lh);
    size_t bytes = chain_bytes(lw, lh, channels);
    uint8_t *cut = (uint8_t *)xmalloc(bytes);
    // The tail of a chain is itself a complete chain for the smaller size, so dropping levels is
    // one copy with no filtering.
    memcpy(cut, pixels + off, bytes);
    free(pixels);
    pixels = cut;
    w = lw;
    h = lh;
  }
  if (!tex_is_pow2(w) || !tex_is_pow2(h)) {
    int nw, nh;
    uint8_t *up = resample_pow2(pixels, w, h, channels, &nw, &nh);
    free(pixels);
    if (!up) return nullptr;
    pixels = up;
    w = nw;
    h = nh;
  }
  *width = w;
  *height = h;
  return pixels;
}

uint32_t tex_upload_reduce(const uint8_t *pixels, int width, int height, int channels, int drop) {
  if (!wexo_gl_ready() || !pixels) return 0;
  // The repeat flags share the ints with the sizes and must be split off before any size check or
  // arithmetic.
  int w = width & TEX_SIZE_MASK, h = height & TEX_SIZE_MASK;
  int rs = (width & TEX_REPEAT_FLAG) != 0, rt = (height & TEX_REPEAT_FLAG) != 0;
  if (!img_size_ok(w, h) || (channels != 3 && channels != 4)) return 0;
  uint8_t *tmp = nullptr;
  // Resampling comes before the drop, so levels are counted from the enlarged size: 300x300 with
  // drop 1 becomes 512x512 and then 256x256.
  if (!tex_is_pow2(w) || !tex_is_pow2(h)) {
    tmp = resample_pow2(pixels, w, h, channels, &w, &h);
    if (!tmp) return 0;
    pixels = tmp;
  }
  int lw, lh;
  size_t off = level_offset(w, h, levels_to_drop(w, h, drop), channels, &lw, &lh);
  uint32_t tid = tex_upload(pixels + off, lw, lh, channels, rs, rt);
  // tmp is null when no resampling was needed, and free accepts that. The caller's buffer is never
  // freed here.
  free(tmp);
  return tid;
}

// ---- the texture cache ----------------------------------------------------------------

static TextureEntry *tex_entry(int i) { return ((TextureEntry **)tex_cache.data)[i]; }
static ImageEntry *img_entry(int i) { return ((ImageEntry **)img_cache.data)[i]; }
static TextureAnim *anim_entry(int i) { return ((TextureAnim **)anim_list.data)[i]; }

// Closes the gap and keeps the order of the rest, which matters as lookups take the first match.
// The entry itself is not freed; callers do that first.
static void vec_remove(GrowVec *v, int i) {
  char **p = (char **)v->data;
  memmove(p + i, p + i + 1, (size_t)(v->count - i - 1) * sizeof *p);
  v->count--;
}

// An ".seq" texture: frames read, first step's frame uploaded without reduction.
static uint32_t load_anim(Stream *s) {
  TextureAnim *anim = nullptr;
  if (!tex_seq_read(s, &anim)) return 0;
  // tex_seq_read leaves current at the first step's frame, so the upload and the record of what is
  // shown agree from the start.
  const AnimImage *f = &anim->frames[anim->current];
  uint32_t tid = tex_upload(f->pixels, f->width, f->height, f->channels, 0, 0);
  if (!tid) {
    tex_anim_free(anim);
    return 0;
  }
  anim->tid = tid;
  if (!growvec_append(&anim_list, &anim)) tex_anim_free(anim);
  return tid;
}

// The "!" is stripped before the lookup, so both spellings share one entry and whichever loads
// first decides how many levels it keeps.
uint32_t tex_find(const char *name) {
  if (!name || !wexo_gl_ready()) return 0;
  int keep_levels = name[0] == '!';
  const char *key = keep_levels ? name + 1 : name;
  caches_init();
  int hit = cache_lookup(&tex_cache, offsetof(TextureEntry, name), key);
  if (hit >= 0) {
    TextureEntry *e = tex_entry(hit);
    // The bytes are added once per generation, at the first reuse. Permanent entries keep
    // generation 0 and are not counted again.
    if (e->generation != 0 && e->generation != texture_generation) {
      e->generation = texture_generation;
      texture_bytes += e->bytes;
    }
    return e->tid;
  }

  int drop = keep_levels ? 0 : texture_detail_reduction;
  int rs, rt;
  repeat_flags(key, &rs, &rt);
  int flags_s = rs ? TEX_REPEAT_FLAG : 0, flags_t = rt ? TEX_REPEAT_FLAG : 0;
  Stream *s = open_or_report(key);
  if (!s) return 0;
  // The upload adds to texture_bytes, so the difference afterwards is this texture's own share,
  // kept for later reuse counts.
  int before = texture_bytes;
  uint32_t tid = 0;
  int w = 0, h = 0, is_anim = 0;
  char tok[16] = "";
  if (fs_scanf(s, "%15s", tok) != 1) {
    fs_close(s);
    return 0;
  }
  uint8_t *px = nullptr;
  int channels = 0, read = 0;
  if (strcmp(tok, "K7") == 0 || strcmp(tok, "K6") == 0) {
    channels = tok[1] == '7' ? 4 : 3;
    read = img_read_delta(tok, s, channels, &px, &w, &h);
  } else if (strcmp(tok, "P3") == 0 || strcmp(tok, "P6") == 0) {
    channels = 3;
    read = img_read_ppm(tok, s, &px, &w, &h);
  } else if (strcmp(tok, "ANIM1") == 0) {
    tid = load_anim(s);
    is_anim = tid != 0;
  }
  if (read) {
    tid = tex_upload_reduce(px, w | flags_s, h | flags_t, channels, drop);
    free(px);
  }
  fs_close(s);
  // A file that no token branch could read is tried as PNG, by name and after closing the stream.
  // If the pixels were read but the upload failed, there is no second try.
  if (!tid && !read) {
    if (!pngio_read_texture(key, &px, &w, &h, &channels)) return 0;
    tid = tex_upload_reduce(px, w | flags_s, h | flags_t, channels, drop);
    free(px);
  }
  if (!tid) return 0;
  // Animations leave w and h at 0, which would fail the power of two test and warn wrongly.
  if (!is_anim && (!tex_is_pow2(w) || !tex_is_pow2(h)))
    console("Warning: Non power of 2 texture '%.950s'", key);

  size_t n = strlen(key);
  // Sized from the name's offset plus its length and terminator, since name[1] only marks where
  // the inline text starts.
  TextureEntry *e = (TextureEntry *)xmalloc(offsetof(TextureEntry, name) + n + 1);
  e->tid = tid;
  e->generation = texture_generation;
  e->bytes = texture_bytes - before;
  memcpy(e->name, key, n + 1);
  if (!growvec_append(&tex_cache, &e)) free(e);
  return tid;
}

const char *tex_name_of(uint32_t tid) {
  if (!tex_cache_ready || tid == 0) return nullptr;
  for (int i = 0; i < tex_cache.count; i++)
    if (tex_entry(i)->tid == tid) return tex_entry(i)->name;
  return nullptr;
}

// ---- the image cache --------------------------------------------------------------------

static uint8_t *widen_rgba(uint8_t *px, int w, int h) {
  size_t n = img_chain_pixels(w, h);
  uint8_t *out = (uint8_t *)xmalloc(n * 4);
  for (size_t i = 0; i < n; i++) {
    out[i * 4] = px[i * 3];
    out[i * 4 + 1] = px[i * 3 + 1];
    out[i * 4 + 2] = px[i * 3 + 2];
    out[i * 4 + 3] = 255;
  }
  free(px);
  return out;
}

// Works like tex_find but needs no GL context, knows no ".seq" files and leaves texture_bytes
// alone. Each output pointer may be null.
int img_find(const char *name, uint8_t **pixels, int *width, int *height) {
  if (!name) return 0;
  int keep_levels = name[0] == '!';
  const char *key = keep_levels ? name + 1 : name;
  if (!img_cache_ready) {
    growvec_init(&img_cache, sizeof(ImageEntry *));
    img_cache_ready = 1;
  }
  int hit = cache_lookup(&img_cache, offsetof(ImageEntry, name), key);
  if (hit >= 0) {
    ImageEntry *e = img_entry(hit);
    if (e->generation != 0 && e->generation != texture_generation)
      e->generation = texture_generation;
    if (pixels) *pixels = e->pixels;
    if (width) *width = e->width;
    if (height) *height = e->height;
    return 1;
  }

  int drop = keep_levels ? 0 : texture_detail_reduction;
  Stream *s = open_or_report(key);
  if (!s) return 0;
  char tok[16] = "";
  uint8_t *px = nullptr;
  int w = 0, h = 0, channels = 0, read = 0;
  if (fs_scanf(s, "%15s", tok) == 1) {
    if (strcmp(tok, "K7") == 0 || strcmp(tok, "K6") == 0) {
      channels = tok[1] == '7' ? 4 : 3;
      read = img_read_delta(tok, s, channels, &px, &w, &h);
    } else if (strcmp(tok, "P3") == 0 || strcmp(tok, "P6") == 0) {
      channels = 3;
      read = img_read_ppm(tok, s, &px, &w, &h);
    }
  }
  fs_close(s);
  if (!read && !pngio_read_texture(key, &px, &w, &h, &channels)) return 0;
  px = img_reduce_pow2(px, &w, &h, channels, drop);
  if (!px) return 0;
  // Widening after the reduction converts only the levels that are kept; from here on the pixels
  // have 4 channels whatever the file held.
  if (channels == 3) px = widen_rgba(px, w, h);

  size_t n = strlen(key);
  ImageEntry *e = (ImageEntry *)xmalloc(offsetof(ImageEntry, name) + n + 1);
  e->width = w;
  e->height = h;
  e->channels = 4;
  e->pixels = px;
  e->generation = texture_generation;
  e->bytes = w * h * 4;
  memcpy(e->name, key, n + 1);
  if (!growvec_append(&img_cache, &e)) {
    // Not cached: the caller's pointer would dangle, so the load counts as failed.
    free(px);
    free(e);
    return 0;
  }
  if (pixels) *pixels = px;
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

const char *img_name_of(const uint8_t *pixels) {
  if (!img_cache_ready || !pixels) return nullptr;
  for (int i = 0; i < img_cache.count; i++)
    if (img_entry(i)->pixels == pixels) return img_entry(i)->name;
  return nullptr;
}

// ---- ".seq" animations ----------------------------------------------------------------

void tex_anim_free(TextureAnim *anim) {
  // Also frees half-read animations: frame_count covers only the frames read so far, so the loop
  // stops before those not yet loaded.
  if (!anim) return;
  if (anim->frames)
    for (int i = 0; i < anim->frame_count; i++) free(anim->frames[i].pixels);
  free(anim->frames);
  free(anim->sequence);
  free(anim);
}

static void trim(char *t) {
  size_t n = strlen(t);
  while (n > 0 && isspace((unsigned char)t[n - 1])) t[--n] = '\0';
  size_t i = 0;
  while (t[i] && isspace((unsigned char)t[i])) i++;
  // The count n - i + 1 includes the terminator, and memmove is needed because source and target
  // overlap.
  memmove(t, t + i, n - i + 1);
}

int tex_seq_read(Stream *s, TextureAnim **out) {
  *out = nullptr;
  int length = 0, count = 0, step = 0, loop = 0;
  if (fs_scanf(s, "%d %d %d %d", &length, &count, &step, &loop) != 4 || length < 1 ||
      count < 1 || step < 1 || length > TEX_SEQ_MAX_LENGTH || count > TEX_SEQ_MAX_IMAGES) {
    con_print("Error reading .seq header");
    return 0;
  }
  TextureAnim *anim = (TextureAnim *)xmalloc(sizeof *anim);
  memset(anim, 0, sizeof *anim);
  anim->length = length;
  anim->step_ticks = step;
  anim->loop = loop;
  anim->sequence = (int32_t *)xmalloc(sizeof(int32_t) * (size_t)length);
  anim->frames = (AnimImage *)xmalloc(sizeof(AnimImage) * (size_t)count);
  memset(anim->frames, 0, sizeof(AnimImage) * (size_t)count);
  for (int i = 0; i < length; i++) {
    int idx = -1;
    // Checking each index against count here lets playback index the frames without a further
    // test.
    if (fs_scanf(s, "%d ", &idx) != 1 || idx < 0 || idx >= count) {
      console("Error reading .seq frame index %d", i);
      tex_anim_free(anim);
      return 0;
    }
    anim->sequence[i] = idx;
  }
  int64_t total_pixels = 0;
  for (int i = 0; i < count; i++) {
    char tok[16] = "";
    AnimImage *f = &anim->frames[i];
    int ok = 0;
    if (fs_scanf(s, "%15s", tok) == 1 && strcmp(tok, "K7") == 0) {
      f->channels = 4;
      ok = img_read_delta("K7", s, 4, &f->pixels, &f->width, &f->height);
    } else if (strcmp(tok, "PNG") == 0) {
      char line[1024];
      // The rest of the line after "PNG" is the file name; trim removes the space before it and
      // the line end.
      if (!fs_gets(s, line, sizeof line)) {
        con_print("EOF while reading .seq");
        tex_anim_free(anim);
        return 0;
      }
      trim(line);
      if (!pngio_read_texture(line, &f->pixels, &f->width, &f->height, &f->channels)) {
        console("Can't read %.900s", line);
        tex_anim_free(anim);
        return 0;
      }
      ok = 1;
    }
    if (!ok) {
      console("Error reading .seq frame %d", i);
      tex_anim_free(anim);
      return 0;
    }
    // Counted before the checks below, so that a frame rejected by them is freed with the others.
    anim->frame_count = i + 1;
    // Later frames replace the first one inside the same texture, so size and depth must match
    // frame 0.
    if (i > 0 && (f->width != anim->frames[0].width || f->height != anim->frames[0].height)) {
      con_print("Width/height mismatch reading .seq");
      tex_anim_free(anim);
      return 0;
    }
    if (i > 0 && f->channels != anim->frames[0].channels) {
      con_print("Depth mismatch reading .seq");
      tex_anim_free(anim);
      return 0;
    }
    total_pixels += (int64_t)f->width * f->height;
    // The cap is 2^26 level 0 pixels over all frames: 64 frames of 1024x1024 just fit, a 65th is
    // refused.
    if (total_pixels > ((int64_t)1 << 26)) {
      console("Error reading .seq frame %d", i);
      tex_anim_free(anim);
      return 0;
    }
  }
  anim->current = anim->sequence[0];
  *out = anim;
  return 1;
}

int tex_anim_frame_at(const TextureAnim *anim, int tick) {
  // The 64-bit difference cannot overflow, and a tick before the start counts as step 0.
  int64_t d = (int64_t)tick - anim->start_tick;
  if (d < 0) d = 0;
  int64_t step = d / anim->step_ticks;
  // With 4 steps of 10 ticks, 57 ticks after the start is step 5: looping shows step 1, otherwise
  // the last step, 3, stays.
  if (anim->loop)
    step %= anim->length;
  else if (step > anim->length - 1)
    step = anim->length - 1;
  return anim->sequence[step];
}

void tex_anim_tick(int tick) {
  if (tick < 0 || !tex_cache_ready) return;
  for (int i = 0; i < anim_list.count; i++) {
    TextureAnim *a = anim_entry(i);
    if (a->stopped) continue;
    int frame = tex_anim_frame_at(a, tick);
    // Uploads only when the frame changes. Comparing frames rather than steps also skips steps
    // that repeat the same image.
    if (frame != a->current) {
      tex_gl_replace(a->tid, &a->frames[frame]);
      a->current = frame;
    }
  }
}

static TextureAnim *anim_find(uint32_t tid) {
  if (!tex_cache_ready || tid == 0) return nullptr;
  for (int i = 0; i < anim_list.count; i++)
    if (anim_entry(i)->tid == tid) return anim_entry(i);
  return nullptr;
}

// Nothing is uploaded here; the next tex_anim_tick picks the frame. This also resumes an animation
// that was stopped.
void tex_anim_start(uint32_t tid, int tick) {
  TextureAnim *a = anim_find(tid);
  if (!a) return;
  a->stopped = 0;
  a->start_tick = tick;
}

void tex_anim_stop(uint32_t tid) {
  TextureAnim *a = anim_find(tid);
  if (a) a->stopped = 1;
}

const TextureAnim *tex_anim_of(uint32_t tid) { return anim_find(tid); }

// ---- the sweep ----------------------------------------------------------------------

static int stale(int generation) { return generation != 0 && generation != texture_generation; }

void tex_sweep(void) {
  if (tex_cache_ready) {
    // Going from the end down, a removal shifts only entries already visited, so none is skipped.
    for (int i = tex_cache.count - 1; i >= 0; i--) {
      TextureEntry *e = tex_entry(i);
      if (!stale(e->generation)) continue;
      if (debug_level) console("deleting tid %d (%.900s)", (int)e->tid, e->name);
      tex_gl_delete(e->tid);
      free(e);
      vec_remove(&tex_cache, i);
    }
  }
  if (img_cache_ready) {
    for (int i = img_cache.count - 1; i >= 0; i--) {
      ImageEntry *e = img_entry(i);
      if (!stale(e->generation)) continue;
      if (debug_level) console("deleting image %.900s", e->name);
      free(e->pixels);
      free(e);
      vec_remove(&img_cache, i);
    }
  }
  if (tex_cache_ready) {
    for (int i = anim_list.count - 1; i >= 0; i--) {
      TextureAnim *a = anim_entry(i);
      // An animation lives as long as a texture entry has its id. This pass must follow the
      // texture pass, and it drops the animation before GL can hand the freed id to a new texture.
      if (tex_name_of(a->tid)) continue;
      if (debug_level) console("deleting anim %d for tid %d", i, (int)a->tid);
      tex_anim_free(a);
      vec_remove(&anim_list, i);
    }
  }
}

void tex_cache_clear(void) {
  if (tex_cache_ready) {
    for (int i = 0; i < tex_cache.count; i++) free(tex_entry(i));
    for (int i = 0; i < anim_list.count; i++) tex_anim_free(anim_entry(i));
    // Only the counts are reset; the vectors stay initialised and can be filled again at once.
    tex_cache.count = anim_list.count = 0;
  }
  if (img_cache_ready) {
    for (int i = 0; i < img_cache.count; i++) {
      free(img_entry(i)->pixels);
      free(img_entry(i));
    }
    img_cache.count = 0;
  }
}
