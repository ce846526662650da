// qxfw pack over a 3 GiB payload: how far the process's resident memory grows
// above where it started. The payload is read twice from the page cache and the
// file written to /dev/null, so only the packer's own buffers count.
// Counter: rss_peak_above_start_bytes (VmHWM after, against VmRSS before).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/qxfw/PackCommand.h"

namespace {

constexpr off_t kPayloadBytes = off_t{3} << 30;

std::int64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(line.find(':') + 1)) * 1024;
  }
  return 0;
}

// A sparse payload in a folder of its own, removed afterwards.
class PayloadFile {
 public:
  PayloadFile() {
    char pattern[] = "/tmp/qxfw-pack-bench-XXXXXX";
    folder_ = ::mkdtemp(pattern) != nullptr ? pattern : "";
    path_ = folder_ + "/payload";
    const int fd = ::open(path_.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    ok_ = fd >= 0 && ::ftruncate(fd, kPayloadBytes) == 0;
    if (fd >= 0) ::close(fd);
  }
  ~PayloadFile() {
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
  bool ok_ = false;
};

// Standard output goes to /dev/null while the pack writes there.
class SilencedStandardOutput {
 public:
  SilencedStandardOutput() : saved_(::dup(STDOUT_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  ~SilencedStandardOutput() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

void BM_PackThreeGiBPayload(benchmark::State& state) {
  const PayloadFile payload;
  if (!payload.ok()) {
    state.SkipWithError("cannot make the sparse payload");
    return;
  }
  qxfwtool::PackOptions options;
  options.payloadPath = payload.path();
  options.model = "QX C-7200";
  options.version = "21.9.0f1";
  options.outputPath = "-";
  std::int64_t growth = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::int64_t start = StatusBytes("VmRSS:");
    std::ostringstream out;
    std::ostringstream err;
    {
      const SilencedStandardOutput silenced;
      qxfwtool::RunPack(options, out, err);
    }
    growth = StatusBytes("VmHWM:") - start;
  }
  state.counters["rss_peak_above_start_bytes"] = static_cast<double>(growth);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPayloadBytes);
}
BENCHMARK(BM_PackThreeGiBPayload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
