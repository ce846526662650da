// What the tools pay for handing the plug-in bytes that cannot change: a sealed
// copy of a 64 MiB firmware file, open to sealed mapping, beside one read()
// pass over the same file into a reused buffer (the least a reader of the file
// pays) and a read into fresh anonymous memory (the other copy that cannot
// change). The file stays in the page cache, so all measure memory, not disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/common/SealedFileCopy.h"

namespace {

constexpr std::size_t kFileBytes = std::size_t{64} << 20;

const std::string& FilePath() {
  static const std::string path = [] {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("qx-bench-copy-" + std::to_string(getpid()) + ".bin")).string();
    std::vector<std::uint64_t> words(kFileBytes / 8);
    std::mt19937_64 random(2021);
    for (std::uint64_t& word : words) word = random();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(kFileBytes));
    std::atexit([] { std::filesystem::remove(FilePath()); });
    return file;
  }();
  return path;
}

void BM_SealedFileCopy(benchmark::State& state) {
  const std::string& path = FilePath();
  for (auto _ : state) {
    const qxtools::SealedFileCopy copy(path, UINT32_MAX);
    benchmark::DoNotOptimize(copy.data()[copy.size() - 1]);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_SealedFileCopy)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReadPassOverTheFile(benchmark::State& state) {
  const std::string& path = FilePath();
  std::vector<char> buffer(std::size_t{1} << 20);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uint64_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_ReadPassOverTheFile)->UseRealTime()->Unit(benchmark::kMillisecond);

// The other way to bytes that cannot change: the file read into fresh
// anonymous memory of its size.
void BM_ReadIntoAnonymousCopy(benchmark::State& state) {
  const std::string& path = FilePath();
  for (auto _ : state) {
    std::unique_ptr<char[]> copy(new char[kFileBytes]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    for (ssize_t n; done < kFileBytes && (n = ::read(fd, copy.get() + done, kFileBytes - done)) > 0;) {
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(copy[kFileBytes - 1]);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_ReadIntoAnonymousCopy)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
