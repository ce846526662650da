// One GetItemProperties through the host interface against the simulated driver,
// beside a bare Clone of the bag it returns. Each call is timed on its own, so the
// counters give the median and the 99th percentile of single calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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

void BM_GetItemProperties(benchmark::State& state) {
  qxsim_reset();
  e2e::PluginSession session;
  ComPtr<ItqSysPropertyBag4> bag;
  // The first request discovers the item and writes the static properties once.
  if (session.GetItemProperties(e2e::kItemName, bag) != S_OK) {
    state.SkipWithError("no controller item");
    return;
  }
  TimeEachCall(state, [&] {
    ComPtr<ItqSysPropertyBag4> fresh;
    benchmark::DoNotOptimize(session.GetItemProperties(e2e::kItemName, fresh));
  });
}

void BM_CloneOfTheSameBag(benchmark::State& state) {
  qxsim_reset();
  e2e::PluginSession session;
  ComPtr<ItqSysPropertyBag4> bag;
  if (session.GetItemProperties(e2e::kItemName, bag) != S_OK) {
    state.SkipWithError("no controller item");
    return;
  }
  TimeEachCall(state, [&] {
    ComPtr<ItqSysPropertyBag> copy;
    benchmark::DoNotOptimize(bag->Clone(copy.put()));
  });
}

BENCHMARK(BM_GetItemProperties);
BENCHMARK(BM_CloneOfTheSameBag);

}  // namespace
