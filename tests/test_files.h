// Whole files for the tests' checks.
#ifndef TESTS_TEST_FILES_H
#define TESTS_TEST_FILES_H

#include <stdio.h>

#include <string>

// The bytes of the file at path, or `missing` when it cannot be opened.
inline std::string test_file_bytes(const std::string &path, const char *missing = "") {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return missing;
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

// The same, with "<missing>" for a file that cannot be opened, so that a check against
// expected text says why it failed.
inline std::string test_file_bytes_or_missing(const std::string &path) {
  return test_file_bytes(path, "<missing>");
}

#endif
