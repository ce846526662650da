// Throughput of computeCrc32 beside the speed references every Linux machine has:
// zlib's crc32() (a different CRC), memcpy, and the fastest plain read of the same
// bytes, which is the limit. Refuses to run when any implementation disagrees with
// the byte-table form.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/readlimit/ReadKernels.h"
#include "includes/crc32/Crc32Kernels.h"
#include "includes/firmwareImageUtils.h"

namespace {

constexpr std::uint32_t kSmall = 4U << 20;
constexpr std::uint32_t kLarge = 64U << 20;

// The buffer is built on the first call and shared by every benchmark and by the agreement check.
// The fixed seed gives the same bytes on each run, so results from different runs cover the same
// input.
const std::vector<std::uint8_t>& RandomBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(kLarge);
    std::mt19937_64 random(20240611);
    // The size is a multiple of 8, so the last copy starts at size - 8 and ends exactly at the end
    // of the buffer.
    for (std::size_t i = 0; i < b.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(b.data() + i, &word, 8);
    }
    return b;
  }();
  return bytes;
}

std::uint32_t Length(const benchmark::State& state) { return static_cast<std::uint32_t>(state.range(0)); }

void Finish(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The checksum function is a template argument, so each instance calls a target known at compile
// time. DoNotOptimize keeps the result alive; without it the compiler could drop a call whose
// value nobody reads.
template <std::uint32_t (*Crc)(const std::uint8_t*, std::uint32_t)>
void BM_Crc32(benchmark::State& state) {
  const std::uint8_t* data = RandomBytes().data();
  for (auto _ : state) benchmark::DoNotOptimize(Crc(data, Length(state)));
  Finish(state);
}

void BM_ZlibCrc32(benchmark::State& state) {
  const std::uint8_t* data = RandomBytes().data();
  // zlib takes the running checksum as its first argument, and 0 is the value that starts a new
  // one.
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, data, Length(state)));
  Finish(state);
}

void BM_Memcpy(benchmark::State& state) {
  const std::uint8_t* data = RandomBytes().data();
  std::vector<std::uint8_t> target(Length(state), 1);  // touched, so no page faults are timed
  for (auto _ : state) {
    std::memcpy(target.data(), data, Length(state));
    // Makes the compiler treat the copied bytes as observed, so it cannot discard a copy into a
    // buffer that is never read.
    benchmark::ClobberMemory();
  }
  Finish(state);
}

template <std::uint64_t (*Read)(const std::uint8_t*, std::size_t) noexcept>
void BM_PlainRead(benchmark::State& state) {
  const std::uint8_t* data = RandomBytes().data();
  for (auto _ : state) benchmark::DoNotOptimize(Read(data, Length(state)));
  Finish(state);
}

// Both sizes fit inside the one shared buffer, which is kLarge bytes long. Rates are computed from
// wall-clock time, not CPU time.
void Sizes(benchmark::internal::Benchmark* b) { b->Arg(kSmall)->Arg(kLarge)->UseRealTime(); }

BENCHMARK(BM_Crc32<computeCrc32>)->Name("BM_Crc32")->Apply(Sizes);
BENCHMARK(BM_ZlibCrc32)->Apply(Sizes);
BENCHMARK(BM_Memcpy)->Apply(Sizes);
BENCHMARK(BM_PlainRead<qxbench::ReadFastest>)->Name("BM_PlainRead")->Apply(Sizes);
BENCHMARK(BM_PlainRead<qxbench::ReadSse2>)->Name("BM_PlainReadSse2")->Apply(Sizes);
BENCHMARK(BM_Crc32<computeCrc32Table>)->Name("BM_Crc32Table")->Apply(Sizes);

// The benchmark only means something when every path computes the same checksum.
bool EveryImplementationAgrees() {
  struct Path {
    const char* name;
    std::uint32_t (*crc)(const std::uint8_t*, std::uint32_t);
    bool supported;
  };
  // The flag keeps a path from being called on a processor that lacks its instructions; such a
  // path is skipped, not counted as a mismatch.
  const Path paths[] = {
      {"computeCrc32", computeCrc32, true},
      {"table", computeCrc32Table, true},
      {"clmul", computeCrc32Clmul, Crc32ClmulSupported()},
      {"vclmul", computeCrc32Vclmul, Crc32VclmulSupported()},
  };
  const std::uint8_t* data = RandomBytes().data();
  bool agree = true;
  // Starting at data + 1 gives an unaligned start, and taking 1 off the length keeps the read
  // inside the buffer. The lengths checked are 4194303, 67108863 and 67108850 bytes, which leave
  // 15, 15 and 2 bytes after the last full 16-byte block, so tail handling is compared too.
  for (const std::uint32_t length : {kSmall, kLarge, kLarge - 13}) {
    const std::uint32_t expected = computeCrc32Reference(data + 1, length - 1);
    for (const Path& path : paths) {
      if (!path.supported) continue;
      const std::uint32_t got = path.crc(data + 1, length - 1);
      if (got != expected) {
        std::fprintf(stderr, "checksum mismatch: %s gives %08X, the byte table %08X over %u bytes\n", path.name, got,
                     expected, length - 1);
        // The loop goes on after a mismatch, so one run names every path and length that differs.
        agree = false;
      }
    }
  }
  return agree;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!EveryImplementationAgrees()) {
    std::fprintf(stderr, "not reporting: the fast checksum differs from the byte-table form\n");
    return 2;
  }
  // Forms that depend on the processor are registered here, after the support check, because the
  // static registrations above run before main. They must be added before RunSpecifiedBenchmarks
  // to be run.
  if (Crc32ClmulSupported()) benchmark::RegisterBenchmark("BM_Crc32Clmul", BM_Crc32<computeCrc32Clmul>)->Apply(Sizes);
  if (Crc32VclmulSupported()) {
    benchmark::RegisterBenchmark("BM_Crc32Vclmul", BM_Crc32<computeCrc32Vclmul>)->Apply(Sizes);
  }
  if (qxbench::ReadAvx2Supported()) {
    benchmark::RegisterBenchmark("BM_PlainReadAvx2", BM_PlainRead<qxbench::ReadAvx2>)->Apply(Sizes);
  }
  benchmark::AddCustomContext("crc32_implementation", Crc32ImplementationName());
  benchmark::AddCustomContext("read_kernel", qxbench::ReadKernelName());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
