// The track statues of the starter pack: hay bale, tuff block, banner, tree and the
// finish line's flag pole, their
// texture atlases (cells the meshes point at) and the writers (model_statues.cpp,
// statue_textures.cpp). Sizes follow the ".shp" shapes of pack_objects.cpp: each
// model stands on its origin at ground level with its length along x.
#ifndef TOOLS_STATUE_PARTS_H
#define TOOLS_STATUE_PARTS_H

#include <math.h>

#include <utility>
#include <vector>

#include "tools/mesh_build.h"

struct PackCtx;

// Hay bale atlas, 256 x 256: the straw round the bale, the cut ends.
namespace haybale_uv {
inline UvRect sides() { return uv_cell(0, 0, 2, 2, 1); }
inline UvRect ends() { return uv_cell(0, 1, 2); }
}  // namespace haybale_uv

// Tuff block atlas, 256 x 256: the four sides with the stripe, the top.
namespace tuffblock_uv {
inline UvRect sides() { return uv_cell(0, 0, 2, 2, 1); }
inline UvRect top() { return uv_cell(0, 1, 2); }
}  // namespace tuffblock_uv

// Banner atlas, 512 x 256: the printed cloth, the posts.
namespace banner_uv {
inline UvRect cloth() { return uv_cell(0, 0, 2, 2, 1); }
inline UvRect post() { return uv_cell(0, 1, 2); }
}  // namespace banner_uv

// Tree atlas, 512 x 512 with alpha: two leaf-cluster cards, the bark, the crown.
namespace tree_uv {
inline UvRect card_a() { return uv_cell(0, 0, 2); }
inline UvRect card_b() { return uv_cell(1, 0, 2); }
inline UvRect bark() { return uv_cell(0, 1, 2); }
inline UvRect crown() { return uv_cell(1, 1, 2); }
}  // namespace tree_uv

// A rounded rectangle (a, b) about (ca, cb), half sizes ha, hb, corner radius r with k
// points per corner, in order round the outline (convex). The prisms of the bale and the
// block are built on it, and the bale's painter finds where its twine runs from it.
inline std::vector<std::pair<float, float>> rounded_rect(float ca, float cb, float ha, float hb, float r,
                                                         int k) {
  std::vector<std::pair<float, float>> out;
  const float corner[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  for (int c = 0; c < 4; c++) {
    float oa = ca + corner[c][0] * (ha - r), ob = cb + corner[c][1] * (hb - r);
    for (int i = 0; i < k; i++) {
      float ang = (c + (float)i / (float)(k - 1)) * 1.5707963f;
      out.push_back({oa + r * cosf(ang), ob + r * sinf(ang)});
    }
  }
  return out;
}

// The bale's section (height y, width z) and length; the twine runs along it at z = +-twine.
namespace haybale_size {
const float y_centre = 0.775f, half_y = 0.825f, half_z = 1.1f, corner = 0.28f, half_x = 2.15f,
            twine = 0.55f;
inline std::vector<std::pair<float, float>> section() {
  return rounded_rect(y_centre, 0, half_y, half_z, corner, 3);
}
}  // namespace haybale_size

// Finish-line flag atlas, 256 x 256: the chequered cloth, the pole, its knob.
namespace finishpole_uv {
inline UvRect flag() { return uv_cell(0, 0, 2, 2, 1); }
inline UvRect pole_uv() { return uv_cell(0, 1, 2); }
inline UvRect knob() { return uv_cell(1, 1, 2); }
}  // namespace finishpole_uv

// Crown of the tree: centre height and radius (the cards and the shading use them).
enum { TREE_CROWN_Y = 17 };

// The statue meshes, with far levels of the banner and the tree (model_statues.cpp).
void pack_statue_meshes(PackCtx *ctx);
// haybale.png, tuffblock.png, banner.png, tree.png, finishpole.png (statue_textures.cpp).
void pack_statue_textures(PackCtx *ctx);

#endif
