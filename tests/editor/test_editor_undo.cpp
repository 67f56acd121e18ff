// Commit and undo: snapshots of heights and shading come back bit for bit.
#include <stdlib.h>
#include <vector>
#include "editor_fixture.h"

namespace {

// Takes copies of the 81 heights and of their shading, three bytes per vertex, so a test can hold
// an earlier state while the field is edited in place.
class Undo : public EditorField {
 protected:
  std::vector<float> heights() const {
    return std::vector<float>(field->heights, field->heights + 81);
  }
  std::vector<uint8_t> shading() const {
    return std::vector<uint8_t>(field->shading, field->shading + 81 * 3);
  }
};

TEST_F(Undo, InitCommitsTheLoadedHeights) {
  make([](int i, int j) { return (float)(i * j) * 0.1f; });
  EXPECT_EQ(ed.undo_count, 1);
  EXPECT_EQ(ed.undo_index, 1);
  EXPECT_EQ(ed.commit_pending, 0);
  EXPECT_EQ(memcmp(ed.baseline, field->heights, 81 * sizeof(float)), 0);
  // The one snapshot made by init is the present itself, so there is nothing earlier to step back
  // to and the call just sets the status text.
  editor_undo();
  EXPECT_STREQ(ed.status_text, "No more undo levels!");
}

TEST_F(Undo, RaiseThenUndoGivesTheHeightsBackBitForBit) {
  make([](int i, int j) { return (float)(i * 3 + j) * 0.37f; });
  auto h0 = heights();
  auto s0 = shading();
  radius_feet(2.5f);
  int gen = field->height_generation;
  editor_stroke(4.3f, 3.9f);
  ASSERT_NE(heights(), h0);
  ASSERT_NE(shading(), s0) << "the stroke reshaded its box";
  editor_undo();  // commits the stroke first, then steps back over it
  EXPECT_EQ(heights(), h0);
  EXPECT_EQ(shading(), s0);
  EXPECT_EQ(memcmp(ed.baseline, h0.data(), 81 * sizeof(float)), 0);
  EXPECT_STREQ(ed.status_text, "Undo!");
  // Needs at least two increases since gen was read, since the stroke and the undo both change the
  // heights.
  EXPECT_GT(field->height_generation, gen + 1);
  EXPECT_EQ(ed.commit_pending, 0);
}

TEST_F(Undo, HundredRandomEditsThenHundredUndos) {
  make([](int i, int j) { return (float)((i * 5 + j * 3) % 7); });
  srand(12345);
  // Entry 0 is the state before any edit and entry k the state after edit k, so entry 100 is the
  // present when the undos start.
  std::vector<std::vector<float>> states{heights()};
  std::vector<std::vector<uint8_t>> shades{shading()};
  const int modes[] = {ED_RAISE, ED_LOWER, ED_SMOOTH, ED_SMUDGE, ED_SNAP};
  for (int e = 0; e < 100; e++) {
    ed.mode = modes[rand() % 5];
    ed_strength.value = (rand() % 41 - 20) * 0.25;
    ed_focus.value = (rand() % 33) / 32.0;
    ed_radius.value = 1 + rand() % 128;
    ed_submode.current = rand() % 3;
    // Positions run from -2.00 to 9.99, so some strokes are centred off the field and their box
    // has to be clipped.
    float x = (float)(rand() % 1200) / 100.0f - 2.0f, z = (float)(rand() % 1200) / 100.0f - 2.0f;
    ed.smudge_anchor[0] = x + 3;
    ed.smudge_anchor[1] = z - 2;
    if (ed.mode == ED_SNAP)
      editor_snap(x, z);
    else
      editor_stroke(x, z);
    editor_commit();
    states.push_back(heights());
    shades.push_back(shading());
  }
  // The ring holds the present and the 7 states before it.
  for (int u = 1; u <= 100; u++) {
    editor_undo();
    // Undo 1 wants state 99 and undo 7 wants state 93. From undo 8 on the ring is exhausted, and
    // the field must stay at 93.
    int want = u <= 7 ? 100 - u : 93;
    ASSERT_EQ(heights(), states[want]) << "undo " << u;
    ASSERT_EQ(shading(), shades[want]) << "undo " << u;
    ASSERT_STREQ(ed.status_text, u <= 7 ? "Undo!" : "No more undo levels!") << u;
  }
  // Each edit alone comes back exactly too: stroke, undo, 100 times.
  auto h0 = heights();
  // There is no commit here, so editor_undo has to take the pending edit itself. The field is back
  // at h0 after each turn, which lets one copy serve as the reference for all of them.
  for (int e = 0; e < 100; e++) {
    ed.mode = modes[rand() % 5];
    ed_strength.value = (rand() % 41 - 20) * 0.25;
    float x = (float)(rand() % 1200) / 100.0f - 2.0f, z = (float)(rand() % 1200) / 100.0f - 2.0f;
    if (ed.mode == ED_SNAP)
      editor_snap(x, z);
    else
      editor_stroke(x, z);
    editor_undo();
    ASSERT_EQ(heights(), h0) << e;
  }
}

TEST_F(Undo, NineCommitsKeepTheLastEight) {
  make([](int, int) { return 0.0f; });
  radius_feet(2.5f);
  for (int c = 0; c < 9; c++) {
    ed_strength.value = -5 + c;  // each commit raises more than the last
    editor_stroke(4, 4);
    editor_commit();
  }
  EXPECT_EQ(ed.undo_count, 8);
  int undos = 0;
  // The cap of 20 ends the loop even if the message for an empty ring never comes.
  while (undos < 20) {
    editor_undo();
    if (strcmp(ed.status_text, "Undo!") != 0) break;
    undos++;
  }
  EXPECT_EQ(undos, 7);
  EXPECT_STREQ(ed.status_text, "No more undo levels!");
  // The strengths run from -5 to 3 and a stroke raises the centre by two to that power. Of ten
  // states, the flat start and the one after the first commit have dropped out, so seven undos end
  // at 1/32 + 1/16 = 0.09375.
  EXPECT_FLOAT_EQ(h(4, 4), 1.0f / 32 + 1.0f / 16) << "the state after the second commit";
}

}  // namespace
