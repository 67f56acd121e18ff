// Commit and undo: the baseline every height tool works from, and a ring of 8
// snapshots of heights and shading.
#include <stdlib.h>
#include <string.h>
#include "editor/editor_local.h"
#include "world/terrain/ground.h"
#include "world/terrain/terrain.h"

// Keeps copies of the terrain's heights and shading in a ring, plus a baseline of the last
// committed heights. editor_commit stores a copy when one is pending, and editor_undo commits
// first, then restores the copy before the newest. undo_index is the next slot to write and
// undo_count the number of valid ones. Buffers are sized here, so verts_per_side must stay the
// same until the release.
void editor_undo_alloc(int n) {
  size_t nn = (size_t)n * (size_t)n;
  for (int s = 0; s < ED_UNDO_SLOTS; s++) {
    ed.undo_ring[s].shading = (uint8_t *)xmalloc(nn * 3);
    ed.undo_ring[s].heights = (float *)xmalloc(nn * sizeof(float));
  }
  ed.baseline = (float *)xmalloc(nn * sizeof(float));
  ed.undo_index = ed.undo_count = 0;
}

void editor_undo_release(void) {
  for (int s = 0; s < ED_UNDO_SLOTS; s++) {
    free(ed.undo_ring[s].shading);
    free(ed.undo_ring[s].heights);
    ed.undo_ring[s].shading = nullptr;
    ed.undo_ring[s].heights = nullptr;
  }
  free(ed.baseline);
  ed.baseline = nullptr;
  ed.undo_index = ed.undo_count = 0;
}

void editor_commit(void) {
  editor_set_status("OK");
  Terrain *t = ed.terrain;
  if (!ed.commit_pending || !t || !ed.baseline) return;
  ed.commit_pending = 0;
  size_t nn = (size_t)t->verts_per_side * (size_t)t->verts_per_side;
  memcpy(ed.baseline, t->heights, nn * sizeof(float));
  EditUndoSlot *slot = &ed.undo_ring[ed.undo_index];
  memcpy(slot->heights, t->heights, nn * sizeof(float));
  memcpy(slot->shading, t->shading, nn * 3);
  ed.undo_index = (ed.undo_index + 1) % ED_UNDO_SLOTS;
  // Once full, each commit overwrites the oldest slot; 8 snapshots allow 7 undos.
  if (ed.undo_count < ED_UNDO_SLOTS) ed.undo_count++;
}

void editor_undo(void) {
  editor_commit();
  Terrain *t = ed.terrain;
  if (!t || !ed.baseline) return;
  // The last snapshot is the current state itself, with nothing older to return to.
  if (ed.undo_count <= 1) {
    editor_set_status("No more undo levels!");
    return;
  }
  ed.undo_index = (ed.undo_index + ED_UNDO_SLOTS - 1) % ED_UNDO_SLOTS;
  ed.undo_count--;
  // With index 3 and count 3, slot 2 is dropped and slot 1 restored.
  const EditUndoSlot *slot = &ed.undo_ring[(ed.undo_index + ED_UNDO_SLOTS - 1) % ED_UNDO_SLOTS];
  int n = t->verts_per_side;
  size_t nn = (size_t)n * (size_t)n;
  ed.commit_pending = 0;
  memcpy(ed.baseline, slot->heights, nn * sizeof(float));
  memcpy(t->heights, slot->heights, nn * sizeof(float));
  memcpy(t->shading, slot->shading, nn * 3);
  t->height_generation++;
  ground_mark_dirty_rect(t, 0, 0, n, n);
  editor_set_status("Undo!");
}
