// A 128 MiB firmware file that is one line holding every header key: how far
// memory grows above the image while the plug-in examines it (UpdateFirmware
// through the plug-in) and while the file tools judge it (the report qxhost
// check and qxfw inspect build). Counters: heap_peak_above_image_bytes (highest
// live operator-new bytes above the start, the plug-in's included) and
// rss_peak_above_image_bytes (the process's peak resident size above the start,
// with the image already resident).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "bench/heapcounter/HeapCounter.h"
#include "hostapi/BStr.h"
#include "tests/expert/e2e/PluginSession.h"
#include "tests/hardening/HostImage.h"
#include "tools/firmwarereport/FirmwareAcceptanceReport.h"

namespace {

constexpr std::size_t kFileBytes = std::size_t{128} << 20;
constexpr ULONG kKindFirmwareFile = 1;

const std::string& OneLineFile() {
  static const std::string file = [] {
    std::string line =
        "FileCRC::1 FileFormat::4 SupportedModelList::QX C-7200 PackageVersion::21.9.0f1 "
        "HardwareTarget::EmbeddedController ByteCount::3 ";
    line.resize(kFileBytes - 2, 'x');
    return line + "\r\n";
  }();
  return file;
}

// VmRSS or VmHWM of this process, in bytes.
std::int64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(line.find(':') + 1)) * 1024;
  }
  return 0;
}

// Starts a measurement: the peak resident size becomes the current one.
std::int64_t StartMeasure() {
  std::ofstream("/proc/self/clear_refs") << "5";
  benchfw::ResetHeapPeak();
  return StatusBytes("VmRSS:");
}

void Report(benchmark::State& state, std::int64_t heapStart, std::int64_t rssStart) {
  state.counters["heap_peak_above_image_bytes"] = static_cast<double>(benchfw::HeapPeakBytes() - heapStart);
  state.counters["rss_peak_above_image_bytes"] = static_cast<double>(StatusBytes("VmHWM:") - rssStart);
}

void BM_LongLineExamination(benchmark::State& state) {
  const auto image = hardening::HostImage::Create(OneLineFile());
  e2e::PluginSession session;
  ComPtr<ItqSysPropertyBag4> bag;
  if (session.GetItemProperties(e2e::kItemName, bag) != S_OK) {
    state.SkipWithError("no controller item");
    return;
  }
  std::int64_t heapStart = 0, rssStart = 0;
  for (auto _ : state) {
    state.PauseTiming();
    hostapi::BStrHolder token;
    if (FAILED(session.firmware()->BeginFirmwareUpdate(e2e::kItemName, 0, kKindFirmwareFile, L".bin", 0, image.get(),
                                                       token.put()))) {
      state.SkipWithError("the plug-in refused to begin an update (needs root or the marker file)");
      break;
    }
    heapStart = benchfw::LiveHeapBytes();
    rssStart = StartMeasure();
    state.ResumeTiming();
    const HRESULT hr = session.firmware()->UpdateFirmware(e2e::kItemName, token.get(), 1, L"", image.get());
    benchmark::DoNotOptimize(hr);
  }
  Report(state, heapStart, rssStart);
}
BENCHMARK(BM_LongLineExamination)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LongLineReport(benchmark::State& state) {
  const std::string& file = OneLineFile();
  const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
  std::int64_t heapStart = 0, rssStart = 0;
  for (auto _ : state) {
    state.PauseTiming();
    heapStart = benchfw::LiveHeapBytes();
    rssStart = StartMeasure();
    state.ResumeTiming();
    const auto report = nQxControllerSysApiExpert_16_2::EvaluateFirmwareImage(
        data, static_cast<std::uint32_t>(file.size()), "QX C-7200", "21.8.0f158", false);
    benchmark::DoNotOptimize(report.rules.size());
  }
  Report(state, heapStart, rssStart);
}
BENCHMARK(BM_LongLineReport)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
