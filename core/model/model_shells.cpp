// Closed shells of a part: the triangles whose back faces can never be seen from
// outside, so that drawing may cull them (half the work of a closed mesh).
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "core/model/model.h"

namespace {

// Union-find over triangles.
int root(std::vector<int> &up, int i) {
  while (up[i] != i) i = up[i] = up[up[i]];
  return i;
}

}  // namespace

void model_find_closed_shells(Model *p) {
  if (!p) return;
  const int V = p->vertex_count, T = p->triangle_count, B = p->bone_count;
  p->closed_triangles = 0;
  if (T <= 0) return;
  memcpy(p->draw_indices, p->indices, (size_t)T * 3 * sizeof(uint32_t));

  // Vertices with the same rest position and the same weights are one point: a shell
  // that holds together in the rest pose holds together when skinned.
  const float *rest = p->positions + (B > 0 ? 3 * (size_t)V : 0);
  auto less = [&](int a, int b) {
    int c = memcmp(rest + 3 * (size_t)a, rest + 3 * (size_t)b, 3 * sizeof(float));
    if (c == 0 && B > 0) c = memcmp(p->weights + (size_t)a * B, p->weights + (size_t)b * B, B * sizeof(float));
    return c < 0;
  };
  std::vector<int> order(V), point(V);
  for (int i = 0; i < V; i++) order[i] = i;
  std::sort(order.begin(), order.end(), less);
  for (int i = 0, id = -1; i < V; i++) {
    if (i == 0 || less(order[i - 1], order[i])) id++;
    point[order[i]] = id;
  }

  // Each edge of each triangle, keyed by its two points (lower first).
  struct Edge {
    int lo, hi, forward, tri;
  };
  std::vector<Edge> edges;
  edges.reserve((size_t)T * 3);
  std::vector<char> open(T, 0);
  for (int t = 0; t < T; t++) {
    int q[3];
    for (int k = 0; k < 3; k++) q[k] = point[p->indices[3 * t + k]];
    if (q[0] == q[1] || q[1] == q[2] || q[2] == q[0]) open[t] = 1;  // degenerate
    for (int k = 0; k < 3; k++) {
      int a = q[k], b = q[(k + 1) % 3];
      edges.push_back({std::min(a, b), std::max(a, b), a < b, t});
    }
  }
  std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) {
    return a.lo != b.lo ? a.lo < b.lo : a.hi != b.hi ? a.hi < b.hi : a.tri < b.tri;
  });
  std::vector<int> up(T);
  for (int t = 0; t < T; t++) up[t] = t;
  for (size_t i = 0; i < edges.size();) {
    size_t j = i;
    while (j < edges.size() && edges[j].lo == edges[i].lo && edges[j].hi == edges[i].hi) j++;
    // a closed, consistently turned surface has each edge twice, once each way
    bool paired = j - i == 2 && edges[i].forward != edges[i + 1].forward;
    for (size_t k = i; k < j; k++) {
      if (!paired) open[edges[k].tri] = 1;
      up[root(up, edges[k].tri)] = root(up, edges[i].tri);
    }
    i = j;
  }

  // A shell is closed when none of its triangles is open; it faces outward when its
  // volume (sum over triangles of a . (b x c) / 6) is positive and not a flat sliver.
  std::vector<char> shell_open(T, 0);
  std::vector<double> volume(T, 0), area(T, 0);
  for (int t = 0; t < T; t++) {
    int r = root(up, t);
    if (open[t]) shell_open[r] = 1;
    const float *a = rest + 3 * (size_t)p->indices[3 * t], *b = rest + 3 * (size_t)p->indices[3 * t + 1],
                *c = rest + 3 * (size_t)p->indices[3 * t + 2];
    double bc[3] = {(double)b[1] * c[2] - (double)b[2] * c[1], (double)b[2] * c[0] - (double)b[0] * c[2],
                    (double)b[0] * c[1] - (double)b[1] * c[0]};
    volume[r] += (a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2]) / 6.0;
    double u[3] = {(double)b[0] - a[0], (double)b[1] - a[1], (double)b[2] - a[2]};
    double v[3] = {(double)c[0] - a[0], (double)c[1] - a[1], (double)c[2] - a[2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    area[r] += 0.5 * sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  }
  auto closed = [&](int t) {
    int r = root(up, t);
    return !shell_open[r] && volume[r] > 1e-4 * pow(area[r], 1.5);
  };
  uint32_t *out = p->draw_indices;
  int n = 0;
  for (int pass = 0; pass < 2; pass++)
    for (int t = 0; t < T; t++)
      if (closed(t) == (pass == 0)) {
        memcpy(out + 3 * (size_t)n, p->indices + 3 * (size_t)t, 3 * sizeof(uint32_t));
        n++;
        if (pass == 0) p->closed_triangles++;
      }
}
