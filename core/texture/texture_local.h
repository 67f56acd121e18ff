// Shared by the texture files: the GL side that the caches call.
#ifndef CORE_TEXTURE_LOCAL_H
#define CORE_TEXTURE_LOCAL_H

#include "core/texture/texture.h"

// Deletes a texture name (nothing without a context).
void tex_gl_delete(uint32_t tid);
// Replaces every level of the texture with the frame's chain.
void tex_gl_replace(uint32_t tid, const AnimImage *frame);
// 1 when n is a power of two (n >= 1).
int tex_is_pow2(int n);

#endif
