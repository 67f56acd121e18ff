// Throughput of the file layer's hot paths: gzip reading through a Stream, the
// RIPEMD-160 of the data check, and the game's MT19937 against the standard one.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/files/files.h"
#include "core/files/files_local.h"
#include "core/util/digest.h"

namespace {

// A 16 MiB file of text-like data, compressed once by the system's gzip; only
// the ".gz" stays on disc.
const std::string &gzip_file() {
  static std::string path;
  if (!path.empty()) return path;
  char dir[] = "/tmp/vl_benchXXXXXX";
  if (!mkdtemp(dir)) abort();
  std::string raw = std::string(dir) + "/data.txt";
  FILE *f = fopen(raw.c_str(), "wb");
  std::mt19937 g(7);
  for (int i = 0; i < (16 << 20) / 16; i++) fprintf(f, "%08x %06u\n", (unsigned)g(), (unsigned)(g() % 1000000));
  fclose(f);
  std::string cmd = "gzip -n -6 '" + raw + "'";
  if (system(cmd.c_str()) != 0) abort();
  path = raw;  // opening the plain name finds the ".gz" and inflates it
  return path;
}

void BM_GzipReadBlocks(benchmark::State &state) {
  const std::string &path = gzip_file();
  std::vector<char> buf(65536);
  int64_t total = 0;
  for (auto _ : state) {
    Stream *s = fs_open(path.c_str(), "rb");
    int n;
    while ((n = fs_read(s, buf.data(), (int)buf.size())) > 0) total += n;
    fs_close(s);
  }
  state.SetBytesProcessed(total);
}
BENCHMARK(BM_GzipReadBlocks)->Unit(benchmark::kMillisecond);

void BM_GzipReadBytes(benchmark::State &state) {
  const std::string &path = gzip_file();
  int64_t total = 0;
  for (auto _ : state) {
    Stream *s = fs_open(path.c_str(), "rb");
    while (fs_getc(s) >= 0) total++;
    fs_close(s);
  }
  state.SetBytesProcessed(total);
}
BENCHMARK(BM_GzipReadBytes)->Unit(benchmark::kMillisecond);

void BM_Ripemd160OneMiB(benchmark::State &state) {
  std::vector<uint8_t> data(1 << 20);
  for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 131);
  for (auto _ : state) {
    Ripemd160Context ctx;
    rmd160_init(&ctx);
    rmd160_update(&ctx, data.data(), data.size());
    rmd160_final(&ctx);
    benchmark::DoNotOptimize(ctx.digest[0]);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
}
BENCHMARK(BM_Ripemd160OneMiB)->Unit(benchmark::kMillisecond);

void BM_RngNext(benchmark::State &state) {
  rng_seed(5489);
  uint32_t x = 0;
  for (auto _ : state) x ^= rng_next();
  benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_RngNext);

void BM_StdMt19937(benchmark::State &state) {
  std::mt19937 g(5489);
  uint32_t x = 0;
  for (auto _ : state) x ^= g();
  benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_StdMt19937);

// The file table over a data tree as large as a full installation's: 50,000 files in
// 500 folders, plus the 24-level link fan-out (2^24 paths) that each real folder being
// scanned once makes harmless.
const std::string &large_tree() {
  static std::string root;
  if (!root.empty()) return root;
  char dir[] = "/tmp/vl_benchtreeXXXXXX";
  if (!mkdtemp(dir)) abort();
  root = dir;
  std::string data = root + "/data", home = root + "/xdg";
  mkdir(data.c_str(), 0755);
  mkdir(home.c_str(), 0755);
  for (int d = 0; d < 500; d++) {
    std::string folder = data + "/tracks" + std::to_string(d % 20) ;
    mkdir(folder.c_str(), 0755);
    folder += "/part" + std::to_string(d);
    mkdir(folder.c_str(), 0755);
    for (int f = 0; f < 100; f++) {
      FILE *o = fopen((folder + "/file" + std::to_string(f) + ".png").c_str(), "wb");
      if (o) fclose(o);
    }
  }
  for (int i = 0; i <= 24; i++) {
    std::string d = data + "/fan" + std::to_string(i);
    mkdir(d.c_str(), 0755);
    if (i < 24) {
      std::string next = data + "/fan" + std::to_string(i + 1);
      if (symlink(next.c_str(), (d + "/a").c_str()) || symlink(next.c_str(), (d + "/b").c_str())) abort();
    }
  }
  return root;
}

void BM_FileTableLargeTree(benchmark::State &state) {
  const std::string &root = large_tree();
  setenv("VL_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
  int rows = 0;
  for (auto _ : state) {
    fs_reset();
    fs_table_rows(&rows);
  }
  state.counters["files"] = rows;
  fs_reset();
}
BENCHMARK(BM_FileTableLargeTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
