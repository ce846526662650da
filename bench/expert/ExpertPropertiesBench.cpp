// One GetItemProperties through the host interface against the simulated driver,
// beside a bare Clone of the bag it returns and a plain copy of a std::map holding
// the same properties. Each call is timed on its own, so the counters give the
// median and the 99th percentile of single calls. The same request from 1 and from
// 8 host threads on the one item gives the throughput under contention and the
// share of the slowest thread, beside its reference: 1 and 8 threads taking one
// recursive priority-inheritance mutex around a busy spin as long as a request.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "hostapi/BStr.h"

#include "simulations/qxcntdrv/qxsim_control.h"
#include "tests/expert/e2e/PluginSession.h"
#include "tests/support/BagValue.h"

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
  static constexpr const char* kFunctions[] = {"QXCNTDRV_openController",
                                               "QXCNTDRV_closeController",
                                               "QXCNTDRV_getAttributeU32",
                                               "QXCNTDRV_getAttributeI32",
                                               "QXCNTDRV_getAttributeDBL",
                                               "QXCNTDRV_getAttributeUTF8",
                                               "QXCNTDRV_setAttributeU32",
                                               "QXCNTDRV_setAttributeUTF8",
                                               "QXCNTDRV_performSelfTest",
                                               "QXCNTDRV_updateFirmware2",
                                               "QXCNTDRV_openWatchdog",
                                               "QXCNTDRV_closeWatchdog",
                                               "QXCNTDRV_startWatchdogTimer",
                                               "QXCNTDRV_stopWatchdogTimer",
                                               "QXCNTDRV_petWatchdog",
                                               "QXCNTDRV_waitForWatchdogNotification",
                                               "QXCNTDRV_cancelWaitForWatchdogNotification"};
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
  state.counters["properties"] = static_cast<double>(qxtest::TagsOf(bag.get()).size());
}

// The request's properties in a plain map: tags to a small variant.
using PlainValue = std::variant<std::wstring, double, std::int32_t, std::uint32_t, GUID>;
using PlainBag = std::map<std::uint32_t, PlainValue>;

PlainBag PlainCopyOf(ItqSysPropertyBag4* bag) {
  PlainBag plain;
  for (const ULONG tag : qxtest::TagsOf(bag)) {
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

// Requests each caller completed in one window, all callers starting together;
// `request` answers false when it failed.
std::vector<std::uint64_t> CountsInWindow(int callers, std::chrono::milliseconds window,
                                          const std::function<bool()>& request, std::chrono::duration<double>& elapsed,
                                          bool& failed) {
  std::vector<std::uint64_t> counts(static_cast<std::size_t>(callers), 0);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> anyFailed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < callers; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (!go.load()) std::this_thread::yield();
      std::uint64_t done = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        if (!request()) anyFailed = true;
        // A request still running when the window closes does not count.
        if (!stop.load(std::memory_order_relaxed)) ++done;
      }
      counts[static_cast<std::size_t>(t)] = done;
    });
  }
  while (ready.load() < callers) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  go = true;
  std::this_thread::sleep_for(window);
  stop = true;
  elapsed = std::chrono::steady_clock::now() - start;
  for (std::thread& thread : threads) thread.join();
  failed = anyFailed.load();
  return counts;
}

constexpr std::chrono::milliseconds kContentionWindow{250};

// One benchmark iteration per window: total throughput and the slowest caller's share.
void RunContentionWindows(benchmark::State& state, const std::function<bool()>& request) {
  const int callers = static_cast<int>(state.range(0));
  std::uint64_t total = 0;
  double slowestShare = 0;
  for (auto _ : state) {
    std::chrono::duration<double> elapsed{};
    bool failed = false;
    const std::vector<std::uint64_t> counts = CountsInWindow(callers, kContentionWindow, request, elapsed, failed);
    if (failed) {
      state.SkipWithError("request failed");
      break;
    }
    state.SetIterationTime(elapsed.count());
    total = std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
    const double mean = static_cast<double>(total) / callers;
    slowestShare = mean == 0 ? 0 : static_cast<double>(*std::min_element(counts.begin(), counts.end())) / mean;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(total));
  state.counters["slowest_thread_share"] = slowestShare;
}

// One session shared by every caller, as one host serves many. Each repetition is
// one window; the counts per caller give the total throughput and show whether one
// of them starves (slowest_thread_share: the slowest caller's count over the mean).
void BM_GetItemPropertiesThreads(benchmark::State& state) {
  qxsim_reset();
  e2e::PluginSession session;
  const ComPtr<ItqSysPropertyBag4> bag = FirstBag(state, session);
  if (!bag) return;
  RunContentionWindows(state, [&] {
    ComPtr<ItqSysPropertyBag4> fresh;
    return session.GetItemProperties(e2e::kItemName, fresh) == S_OK;
  });
}

template <typename Call>
std::chrono::nanoseconds MedianOf(Call&& call) {
  constexpr int kSamples = 2001;
  std::vector<std::chrono::nanoseconds> samples;
  samples.reserve(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    const auto start = std::chrono::steady_clock::now();
    call();
    samples.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start));
  }
  std::nth_element(samples.begin(), samples.begin() + kSamples / 2, samples.end());
  return samples[kSamples / 2];
}

// The median of single requests in this process, whose memory layout sets it;
// the cost of reading the clock, which each sample pays once, taken out.
std::chrono::nanoseconds SingleRequestMedian(e2e::PluginSession& session) {
  const auto request = [&] {
    ComPtr<ItqSysPropertyBag4> fresh;
    benchmark::DoNotOptimize(session.GetItemProperties(e2e::kItemName, fresh));
  };
  // As long as a window, so the processor runs as it does in one.
  const auto warmEnd = std::chrono::steady_clock::now() + kContentionWindow;
  while (std::chrono::steady_clock::now() < warmEnd) request();
  const std::chrono::nanoseconds median = MedianOf(request);
  const std::chrono::nanoseconds clock = MedianOf([] {});
  return median > clock ? median - clock : std::chrono::nanoseconds{0};
}

// A busy spin of a counted length, so that the clock's own cost does not
// lengthen it: calibrated once against the clock over many rounds.
class CalibratedSpin {
 public:
  explicit CalibratedSpin(std::chrono::nanoseconds length) {
    constexpr std::uint64_t kCalibrationRounds = std::uint64_t{1} << 22;
    const auto start = std::chrono::steady_clock::now();
    Spin(kCalibrationRounds);
    const double perRound = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                            static_cast<double>(kCalibrationRounds);
    rounds_ = perRound > 0 ? static_cast<std::uint64_t>(static_cast<double>(length.count()) / perRound) : 0;
  }
  void operator()() const { Spin(rounds_); }

 private:
  static void Spin(std::uint64_t rounds) {
    for (std::uint64_t i = 0; i < rounds; ++i) benchmark::DoNotOptimize(i);
  }
  std::uint64_t rounds_ = 0;
};

// A recursive priority-inheritance mutex, as every item lock is.
class InheritingMutex {
 public:
  InheritingMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    ok_ = pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT) == 0 &&
          pthread_mutex_init(&mutex_, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
  }
  InheritingMutex(const InheritingMutex&) = delete;
  InheritingMutex& operator=(const InheritingMutex&) = delete;
  ~InheritingMutex() {
    if (ok_) pthread_mutex_destroy(&mutex_);
  }
  bool ok() const { return ok_; }
  void lock() { pthread_mutex_lock(&mutex_); }
  void unlock() { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_;
  bool ok_ = false;
};

// The limit of the design: each request holds one inheritance lock for as long
// as a request takes, so every handoff between callers goes through the kernel.
void BM_InheritingMutexReference(benchmark::State& state) {
  qxsim_reset();
  std::chrono::nanoseconds hold{};
  {
    e2e::PluginSession session;
    if (!FirstBag(state, session)) return;
    hold = SingleRequestMedian(session);
  }
  InheritingMutex mutex;
  if (!mutex.ok()) {
    state.SkipWithError("no priority-inheritance mutex");
    return;
  }
  const CalibratedSpin spin(hold);
  RunContentionWindows(state, [&] {
    const std::lock_guard<InheritingMutex> held(mutex);
    spin();
    return true;
  });
  state.counters["hold_ns"] = static_cast<double>(hold.count());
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
BENCHMARK(BM_GetItemPropertiesThreads)->ArgName("threads")->Arg(1)->Arg(8)->Iterations(1)->UseManualTime();
BENCHMARK(BM_InheritingMutexReference)->ArgName("threads")->Arg(1)->Arg(8)->Iterations(1)->UseManualTime();

}  // namespace
