// One GetItemProperties through the host interface against the simulated driver,
// beside a bare Clone of the bag it returns and a plain copy of a std::map holding
// the same properties. Each call is timed on its own, so the counters give the
// median and the 99th percentile of single calls. The same request from 1 and from
// 8 host threads on the one item gives the throughput under contention.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "hostapi/BStr.h"

#include "simulations/qxcntdrv/qxsim_control.h"
#include "tests/expert/e2e/PluginSession.h"

namespace {

void ReportPercentiles(benchmark::State& state, std::vector<double>& samplesNs) {
  if (samplesNs.empty()) return;
  std::sort(samplesNs.begin(), samplesNs.end());
  const auto at = [&](double fraction) {
    const std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(samplesNs.size() - 1));
    return samplesNs[index];
  };
  state.counters["median_ns"] = at(0.50);
  state.counters["p99_ns"] = at(0.99);
}

// Every call the simulated driver counted, whatever the function.
std::uint64_t DriverCalls() {
  static constexpr const char* kFunctions[] = {
      "QXCNTDRV_openController",     "QXCNTDRV_closeController",       "QXCNTDRV_getAttributeU32",
      "QXCNTDRV_getAttributeI32",    "QXCNTDRV_getAttributeDBL",       "QXCNTDRV_getAttributeUTF8",
      "QXCNTDRV_setAttributeU32",    "QXCNTDRV_setAttributeUTF8",      "QXCNTDRV_performSelfTest",
      "QXCNTDRV_updateFirmware2",    "QXCNTDRV_openWatchdog",          "QXCNTDRV_closeWatchdog",
      "QXCNTDRV_startWatchdogTimer", "QXCNTDRV_stopWatchdogTimer",     "QXCNTDRV_petWatchdog",
      "QXCNTDRV_waitForWatchdogNotification", "QXCNTDRV_cancelWaitForWatchdogNotification"};
  std::uint64_t calls = 0;
  for (const char* function : kFunctions) calls += qxsim_callCount(function);
  return calls;
}

template <class Call>
void TimeEachCall(benchmark::State& state, Call&& call) {
  std::vector<double> samplesNs;
  samplesNs.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    call();
    const auto stop = std::chrono::steady_clock::now();
    samplesNs.push_back(std::chrono::duration<double, std::nano>(stop - start).count());
  }
  ReportPercentiles(state, samplesNs);
}

// The item's bag after a first request on a fresh simulator, which discovers the
// item and writes the static properties once; null (and the benchmark skipped)
// when there is no item.
ComPtr<ItqSysPropertyBag4> FirstBag(benchmark::State& state, e2e::PluginSession& session) {
  ComPtr<ItqSysPropertyBag4> bag;
  if (session.GetItemProperties(e2e::kItemName, bag) != S_OK) {
    state.SkipWithError("no controller item");
    bag = nullptr;
  }
  return bag;
}

void BM_GetItemProperties(benchmark::State& state) {
  qxsim_reset();
  e2e::PluginSession session;
  const ComPtr<ItqSysPropertyBag4> bag = FirstBag(state, session);
  if (!bag) return;
  const std::uint64_t callsBefore = DriverCalls();
  TimeEachCall(state, [&] {
    ComPtr<ItqSysPropertyBag4> fresh;
    benchmark::DoNotOptimize(session.GetItemProperties(e2e::kItemName, fresh));
  });
  const std::uint64_t calls = DriverCalls() - callsBefore;
  state.counters["driver_calls_per_request"] =
      state.iterations() == 0 ? 0.0 : static_cast<double>(calls) / static_cast<double>(state.iterations());
  state.counters["properties"] = static_cast<double>(e2e::TagsOf(bag.get()).size());
}

// The request's properties in a plain map: tags to a small variant.
using PlainValue = std::variant<std::wstring, double, std::int32_t, std::uint32_t, GUID>;
using PlainBag = std::map<std::uint32_t, PlainValue>;

PlainBag PlainCopyOf(ItqSysPropertyBag4* bag) {
  PlainBag plain;
  for (const ULONG tag : e2e::TagsOf(bag)) {
    ULONG type = 0;
    bag->GetPropertyType(tag, &type);
    switch (type) {
      case kPropTypeBool:
      case kPropTypeInt: {
        std::int32_t v = 0;
        if (type == kPropTypeBool ? bag->GetBool(tag, &v) : bag->GetInt(tag, &v)) break;
        plain.emplace(tag, v);
        break;
      }
      case kPropTypeUInt: {
        ULONG v = 0;
        bag->GetUInt(tag, &v);
        plain.emplace(tag, std::uint32_t{v});
        break;
      }
      case kPropTypeDouble: {
        double v = 0;
        bag->GetDouble(tag, &v);
        plain.emplace(tag, v);
        break;
      }
      case kPropTypeGuid: {
        GUID v{};
        bag->GetGuid(tag, &v);
        plain.emplace(tag, v);
        break;
      }
      case kPropTypeString: {
        hostapi::BStrHolder text;
        bag->GetString(tag, text.put());
        plain.emplace(tag, std::wstring(text.get() != nullptr ? text.get() : L""));
        break;
      }
      default:
        break;
    }
  }
  return plain;
}

void BM_PlainMapCopyOfTheRequestBag(benchmark::State& state) {
  qxsim_reset();
  e2e::PluginSession session;
  const ComPtr<ItqSysPropertyBag4> bag = FirstBag(state, session);
  if (!bag) return;
  const PlainBag plain = PlainCopyOf(bag.get());
  TimeEachCall(state, [&] {
    PlainBag copy = plain;
    benchmark::DoNotOptimize(copy);
  });
  state.counters["properties"] = static_cast<double>(plain.size());
}

// One session shared by every thread of a run, as one host serves many callers.
std::unique_ptr<e2e::PluginSession> gSharedSession;

void BM_GetItemPropertiesThreads(benchmark::State& state) {
  if (state.thread_index() == 0) {
    qxsim_reset();
    gSharedSession = std::make_unique<e2e::PluginSession>();
    ComPtr<ItqSysPropertyBag4> first;
    gSharedSession->GetItemProperties(e2e::kItemName, first);
  }
  // Benchmark's threads start the loop together, after the setup above.
  for (auto _ : state) {
    ComPtr<ItqSysPropertyBag4> fresh;
    if (gSharedSession->GetItemProperties(e2e::kItemName, fresh) != S_OK) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) gSharedSession.reset();
}

void BM_CloneOfTheSameBag(benchmark::State& state) {
  qxsim_reset();
  e2e::PluginSession session;
  const ComPtr<ItqSysPropertyBag4> bag = FirstBag(state, session);
  if (!bag) return;
  TimeEachCall(state, [&] {
    ComPtr<ItqSysPropertyBag> copy;
    benchmark::DoNotOptimize(bag->Clone(copy.put()));
  });
}

BENCHMARK(BM_GetItemProperties);
BENCHMARK(BM_CloneOfTheSameBag);
BENCHMARK(BM_PlainMapCopyOfTheRequestBag);
BENCHMARK(BM_GetItemPropertiesThreads)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
