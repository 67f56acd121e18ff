// Throughput of the file layer's hot paths: gzip reading through a Stream, the
// RIPEMD-160 of the data check, and the game's MT19937 against the standard one.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "core/files/files.h"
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

}  // namespace

BENCHMARK_MAIN();
