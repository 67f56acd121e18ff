// The processor test of the software ground compositor.
#ifndef WORLD_GROUND_MMX_H
#define WORLD_GROUND_MMX_H

extern int ground_mmx;  // the compositor may use its packed-integer inner loops

// Tests the processor once; returns and stores the result in ground_mmx.
int ground_detect_mmx(void);

#endif
