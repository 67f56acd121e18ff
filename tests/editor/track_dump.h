// The loaded track's editable tables as text, one record a line, so that the
// track an editor saved can be compared with the one a fresh process loads.
#ifndef TESTS_EDITOR_TRACK_DUMP_H
#define TESTS_EDITOR_TRACK_DUMP_H

#include <string>

// Statues and billboards from the first editable one on, starting gates,
// checkpoints and lap lists, decals, a hash of the tile map, and the heights of
// every 8th vertex ("h i j height").
std::string track_dump(void);
// Empty when the two dumps hold the same records (numbers within tol, heights
// within height_tol); else the first difference.
std::string track_dump_compare(const std::string &a, const std::string &b, double tol, double height_tol);

#endif
