// UpdateFirmware's examination of a valid 64 MiB firmware file through the
// plug-in, from the call to the started update thread, beside one pass of the
// fastest plain read over the same bytes; and how far the heap grows while the
// file is examined.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <thread>

#include "bench/heapcounter/HeapCounter.h"
#include "bench/readlimit/ReadKernels.h"
#include "hostapi/BStr.h"
#include "simulations/qxcntdrv/qxsim_control.h"
#include "source/features/firmware/FirmwareUpdateState.h"
#include "tests/expert/e2e/PluginSession.h"
#include "tests/hardening/HostImage.h"
#include "tools/qxfw/FirmwarePacker.h"

namespace {

constexpr std::uint32_t kPayloadBytes = 64u << 20;
constexpr ULONG kKindFirmwareFile = 1;

const std::string& FirmwareFile() {
  static const std::string file = [] {
    std::string payload(kPayloadBytes, '\0');
    std::mt19937_64 random(2021);
    for (std::size_t i = 0; i + 8 <= payload.size(); i += 8) {
      const std::uint64_t word = random();
      payload.replace(i, 8, reinterpret_cast<const char*>(&word), 8);
    }
    qxfwtool::FirmwarePackage package;
    package.model = "QX C-7200";
    package.version = "21.9.0f1";
    package.payload = payload;
    return qxfwtool::PackFirmwareFile(package);
  }();
  return file;
}

std::int32_t UpdateState(const e2e::PluginSession& session) {
  ULONG state = 0;
  ULONG progress = 0;
  hostapi::BStrHolder text;
  if (FAILED(session.firmware()->GetFirmwareUpdateStatus(e2e::kItemName, &state, &progress, text.put()))) return 0;
  return static_cast<std::int32_t>(state);
}

// The token of a begun update; empty when the plug-in refused to begin.
std::wstring Begin(const e2e::PluginSession& session, hardening::HostImage* image) {
  // The thread of the previous update gives its token back just after its final state.
  for (int attempt = 0; attempt < 100000; ++attempt) {
    hostapi::BStrHolder token;
    if (SUCCEEDED(session.firmware()->BeginFirmwareUpdate(e2e::kItemName, 0, kKindFirmwareFile, L".bin", 0, image,
                                                          token.put())) &&
        token.get() != nullptr) {
      return token.get();
    }
    std::this_thread::yield();
  }
  return {};
}

void AwaitUpdateEnd(const e2e::PluginSession& session) {
  while (UpdateState(session) == nQxControllerSysApiExpert_16_2::updatestate::kRunning) std::this_thread::yield();
}

void BM_FirmwareAcceptance(benchmark::State& state) {
  qxsim_reset();
  qxsim_setFirmwareUpdate(0, 0);
  const auto image = hardening::HostImage::Create(FirmwareFile());
  e2e::PluginSession session;
  ComPtr<ItqSysPropertyBag4> bag;
  // Model name and installed version come from the first property refresh.
  if (session.GetItemProperties(e2e::kItemName, bag) != S_OK) {
    state.SkipWithError("no controller item");
    return;
  }
  std::int64_t worstPeakGrowth = 0;
  std::int64_t worstMallinfoGrowth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::wstring token = Begin(session, image.get());
    if (token.empty()) {
      state.SkipWithError("the plug-in refused to begin an update (needs root or the marker file)");
      break;
    }
    // The driver keeps the update thread waiting, so what the heap holds at the end
    // belongs to the examination, not to the write that follows it.
    qxsim_holdFirmwareUpdates(1);
    const std::int64_t liveBefore = benchfw::LiveHeapBytes();
    benchfw::ResetHeapPeak();
    const std::size_t heapBefore = mallinfo2().uordblks;
    state.ResumeTiming();

    // Forced, so the same file is installed on every round.
    const HRESULT hr = session.firmware()->UpdateFirmware(e2e::kItemName, token.c_str(), 1, L"", image.get());

    state.PauseTiming();
    const std::size_t heapAfter = mallinfo2().uordblks;
    worstPeakGrowth = std::max(worstPeakGrowth, benchfw::HeapPeakBytes() - liveBefore);
    worstMallinfoGrowth =
        std::max(worstMallinfoGrowth, static_cast<std::int64_t>(heapAfter) - static_cast<std::int64_t>(heapBefore));
    qxsim_holdFirmwareUpdates(0);
    if (hr != S_OK) {
      state.SkipWithError("UpdateFirmware refused the file");
      break;
    }
    AwaitUpdateEnd(session);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FirmwareFile().size()));
  state.counters["heap_peak_growth_bytes"] = static_cast<double>(worstPeakGrowth);
  state.counters["heap_mallinfo_growth_bytes"] = static_cast<double>(worstMallinfoGrowth);
}
BENCHMARK(BM_FirmwareAcceptance)->UseRealTime()->Unit(benchmark::kMillisecond);

// One pass over the same bytes with the read the checksum is measured against.
void BM_PlainReadOfTheFile(benchmark::State& state) {
  const std::string& file = FirmwareFile();
  const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
  const std::size_t length = file.size();
  for (auto _ : state) benchmark::DoNotOptimize(qxbench::ReadFastest(data, length));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(length));
}
BENCHMARK(BM_PlainReadOfTheFile)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
