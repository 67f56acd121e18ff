// Texture and image caches, animated textures.
//
// Every GL texture of the game comes from tex_find, which loads a file by name once
// (content decides the format: "K7", "K6", "P3"/"P6", a ".seq" animation "ANIM1", else PNG),
// uploads it with its whole mip chain and caches it by name. img_find does the same for RGBA
// images kept in memory. A leading "!" in a name keeps all levels (no detail reduction);
// "-hrepeat." / "-vrepeat." / "-repeat." in a name repeat S / T / both, every other direction
// is clamped. Lookups take the first cached name equal to the asked one exactly or ignoring
// letter case (the latter warns "Warning: case mismatch on '...'").
//
// Entries carry the generation of their last use; 0 means permanent (loaded before the first
// race). tex_sweep frees what the current generation did not use and makes the freed texture
// ids and image pixels invalid.
//
// Without a GL context the texture calls return 0 and never call GL; the image cache works
// the same with or without one.
#ifndef CORE_TEXTURE_H
#define CORE_TEXTURE_H

#include <stdint.h>

struct Stream;

// Bumped by race set-up before a track load; texture_bytes is zeroed there and counts the
// texel bytes uploaded or reused in the current generation.
extern int texture_generation;
extern int texture_bytes;

enum {
  TEX_REPEAT_FLAG = 0x10000,  // in the width (S) or height (T) argument of tex_upload_flags
  TEX_SIZE_MASK = 0xffff,
  TEX_SEQ_MAX_LENGTH = 65536,  // longest ".seq" step sequence
  TEX_SEQ_MAX_IMAGES = 256     // most ".seq" frame images
};

struct TextureEntry {
  uint32_t tid;        // GL texture name
  int32_t generation;  // of the last use; 0 permanent
  int32_t bytes;       // texel bytes uploaded at load
  char name[1];        // lookup name without a leading "!", stored inline
};

struct ImageEntry {
  int32_t width, height;  // level 0
  int32_t channels;       // always 4
  uint8_t *pixels;        // RGBA with mip chain, owned by the cache
  int32_t generation;
  int32_t bytes;          // width x height x 4
  char name[1];
};

struct AnimImage {
  int32_t width, height, channels;
  uint8_t *pixels;  // mip chain, owned by the animation
};

struct TextureAnim {
  uint32_t tid;  // the animated texture (it also has a TextureEntry)
  int32_t length;      // steps in the sequence
  int32_t current;     // frame now in the texture
  int32_t step_ticks;  // ticks per step, at least 1
  int32_t loop;
  int32_t start_tick;
  int32_t stopped;
  int32_t frame_count;
  AnimImage *frames;   // frame_count images
  int32_t *sequence;   // length frame indices, each within 0..frame_count-1
};

// GL texture of the named file, loading it on first use; 0 when it cannot be loaded (or
// without a GL context). The id stays valid until a sweep frees it.
uint32_t tex_find(const char *name);
// 1 with the cached RGBA chain (owned by the cache, valid until a sweep frees it) and the
// level 0 size, or 0.
int img_find(const char *name, uint8_t **pixels, int *width, int *height);

// Uploads a chain (channels 3 or 4) as a new texture; adds its texel bytes to texture_bytes.
// 0 without a context.
uint32_t tex_upload(const uint8_t *pixels, int width, int height, int channels, int repeat_s,
                    int repeat_t);
// tex_upload with the repeat flags in bit 16 of width (S) and height (T).
uint32_t tex_upload_flags(const uint8_t *pixels, int width, int height, int channels);
// Drops up to `drop` leading levels (only while both sides are above 128) and resamples
// sides that are not powers of two, then uploads; the caller keeps and frees its buffer.
uint32_t tex_upload_reduce(const uint8_t *pixels, int width, int height, int channels, int drop);
// The same on the CPU: returns the reduced buffer (the input is freed when a new one is
// made, returned as it is when nothing changes) and updates *width and *height. Null (the
// input freed) only when the sizes are out of bounds.
uint8_t *img_reduce_pow2(uint8_t *pixels, int *width, int *height, int channels, int drop);
// A transparent RGBA texture with the text in white, centred (number plates); 0 without a
// context or for a bad size.
uint32_t tex_make_text_plate(const char *text, int width, int height);

// Cached name of a texture id / of image pixels, or null.
const char *tex_name_of(uint32_t tid);
const char *img_name_of(const uint8_t *pixels);

// Swaps animation frames in for the tick (the scene, once per frame); negative ticks do
// nothing.
void tex_anim_tick(int tick);
// Restarts the first animation of the texture at the tick / stops it on its frame.
void tex_anim_start(uint32_t tid, int tick);
void tex_anim_stop(uint32_t tid);
// The animation of a texture id, or null.
const TextureAnim *tex_anim_of(uint32_t tid);

// Frees every texture, image and animation that the current generation did not use.
void tex_sweep(void);
// Forgets every cached texture, image and animation without calling GL (the context that
// owned the textures is gone); every earlier id and pixel pointer becomes invalid.
void tex_cache_clear(void);

// Reads a ".seq" animation after its "ANIM1" token: 1 with a new animation (tid 0, current
// = first step's frame; free it with tex_anim_free), or 0 with the console message.
int tex_seq_read(Stream *s, TextureAnim **out);
void tex_anim_free(TextureAnim *anim);
// Frame of the step for a tick, as tex_anim_tick picks it.
int tex_anim_frame_at(const TextureAnim *anim, int tick);

#endif
