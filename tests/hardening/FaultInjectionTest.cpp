// One complete host session with the simulated driver failing its k-th call,
// for every k the session makes, once and from k on, for each driver status
// that means something. Whatever fails: the host call that met the fault
// fails, nothing hangs, the update ends in 2, 4 or 5, the token and the action
// lock are given back and the controller is closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "simulations/syslatch/SysLatch.h"
#include "tests/driver/SimulatedDriver.h"
#include "tests/hardening/HostSession.h"
#include "tests/hardening/MarkerNamespace.h"

namespace {

using hardening::HostSession;
using hardening::UpdateStatus;

constexpr std::int32_t kStatuses[] = {-26930, -26932, -26933, -26934, -26936, -26937, -26938, -26940};

// Everything the boundary may answer for a driver failure, or later for what
// it left behind (a property never published, an empty model text).
constexpr HRESULT kTranslated[] = {E_NOTIMPL,
                                   E_OUTOFMEMORY,
                                   E_FAIL,
                                   E_INVALIDARG,
                                   static_cast<HRESULT>(0x80040371),
                                   static_cast<HRESULT>(0x80040375),
                                   static_cast<HRESULT>(0x80040382),
                                   static_cast<HRESULT>(0x80040383),
                                   static_cast<HRESULT>(0x80040385),
                                   static_cast<HRESULT>(0x80040386),
                                   static_cast<HRESULT>(0x80040387)};

constexpr std::uint32_t kSensorValue = 0x20013100;
constexpr std::uint32_t kVersionAttribute = 0x10000400;

bool Translated(HRESULT hr) {
  for (const HRESULT t : kTranslated)
    if (t == hr) return true;
  return false;
}

std::string Hex(HRESULT hr) {
  std::ostringstream out;
  out << "0x" << std::hex << static_cast<std::uint32_t>(hr);
  return out.str();
}

bool LockHeld() {
  char holder[256];
  return SysLatchCurrentHolder(holder, sizeof holder) != 0;
}

bool LockReleased() { return !LockHeld(); }

// The fault of one session: the driver's k-th call (its function's j-th call).
struct Fault {
  std::string function;
  std::uint64_t nth = 0;
  std::int32_t status = 0;
  bool persistent = false;
};

struct Step {
  const char* name;
  std::function<HRESULT(HostSession&)> call;
};

struct StepResult {
  const char* name;
  HRESULT result;
  std::uint64_t callsAfter;
};

// What a session did, step by step, and its end.
struct SessionTrace {
  std::vector<StepResult> steps;
  bool itemExists = false;
  bool ended = true;
  UpdateStatus final;
  bool lockHeldAfterUpdate = false;
  HRESULT beginAgain = S_OK;
  bool lockHeldAtEnd = false;
  std::uint32_t openControllers = 0;
};

class FaultInjectionTest : public qxtest::SimulatedDriverTest {
 protected:
  static void SetUpTestSuite() {
    setenv("SYSLATCH_DIR", latch_->path().c_str(), 1);
    const std::string entered = hardening::EnterNamespaceWithMarker(scratch_->path());
    markerPresent_ = entered.empty();
    if (!markerPresent_) std::cout << "updates run without the action lock: " << entered << "\n";
  }

  void SetUp() override {
    SimulatedDriverTest::SetUp();
    if (!markerPresent_ && geteuid() != 0) GTEST_SKIP() << "beginning an update needs root or the marker file";
    Prepare();
  }

  static void Prepare() {
    qxsim_reset();
    qxsim_setFirmwareUpdate(0, 0);
    qxsim_setPayloadMagic("QXFW");
  }

  static SessionTrace Run(const Fault* fault) {
    Prepare();
    if (fault != nullptr && !fault->function.empty()) {
      qxsim_setFunctionFault(fault->function.c_str(), fault->status, static_cast<std::uint32_t>(fault->nth));
    }
    static const Step kSteps[] = {
        {"Initialize", [](HostSession& s) { return s.Initialize(); }},
        {"EnumerateItems", [](HostSession& s) { return s.EnumerateItems(); }},
        {"GetItemProperties", [](HostSession& s) { return s.GetItemProperties(); }},
        {"GetItemPropertiesForTags", [](HostSession& s) { return s.GetItemPropertiesForTags(); }},
        {"SelfTest", [](HostSession& s) { return s.SelfTest(); }},
        {"GetFirmwareUpdateStatus", [](HostSession& s) { return s.Status().result; }},
        {"BeginFirmwareUpdate", [](HostSession& s) { return s.Begin(hardening::kKindFirmwareFile); }},
        {"UpdateFirmware", [](HostSession& s) { return s.Update(); }},
    };
    SessionTrace trace;
    HostSession session;
    if (FAILED(session.Create())) {
      ADD_FAILURE() << "no expert object";
      return trace;
    }
    for (const Step& step : kSteps) {
      const HRESULT hr = step.call(session);
      trace.steps.push_back({step.name, hr, qxsim_callLogSize()});
      // From the call that failed on, every call of its function fails.
      if (fault != nullptr && fault->persistent && qxsim_callCount(fault->function.c_str()) >= fault->nth) {
        qxsim_setFunctionFault(fault->function.c_str(), fault->status, 0);
      }
    }
    trace.ended = session.AwaitUpdateEnd(trace.final, markerPresent_ ? &LockReleased : nullptr);
    trace.steps.push_back({"update thread", trace.final.result, qxsim_callLogSize()});
    trace.itemExists = SUCCEEDED(trace.final.result);
    // Without the lock there is no sign that the thread has cleared the token.
    if (trace.ended && trace.itemExists && markerPresent_) {
      trace.lockHeldAfterUpdate = LockHeld();
      // Only an empty token and a final state let a new update begin.
      trace.beginAgain = session.Begin(hardening::kKindOther);
    }
    session.Uninitialize();
    session.Release();
    trace.lockHeldAtEnd = LockHeld();
    trace.openControllers = qxsim_openControllerCount();
    return trace;
  }

  static inline std::unique_ptr<qxtest::TempDir> latch_ = std::make_unique<qxtest::TempDir>();
  static inline std::unique_ptr<qxtest::TempDir> scratch_ = std::make_unique<qxtest::TempDir>();
  static inline bool markerPresent_ = false;
};

// The host step during which the k-th driver call (1-based) was made.
const StepResult& StepOfCall(const SessionTrace& trace, std::uint64_t k) {
  for (const StepResult& step : trace.steps)
    if (step.callsAfter >= k) return step;
  return trace.steps.back();
}

// Driver failures the plug-in absorbs by design, so the host call may succeed.
bool Absorbed(const std::vector<qxsim_call>& log, std::size_t index, std::int32_t status) {
  const qxsim_call& call = log[index];
  const std::string function = call.function;
  if (function == "QXCNTDRV_closeController") return true;  // ignored when closing
  if (function == "QXCNTDRV_getAttributeUTF8" && status == -26930 && call.buffer_null != 0) {
    return true;  // the size query's own answer, with no size: an empty text
  }
  // The sensor probe: a failing probe skips the sensor.
  if (call.has_attribute != 0 && call.attribute == kSensorValue && index + 1 < log.size() &&
      log[index + 1].has_attribute != 0 && log[index + 1].attribute == kSensorValue) {
    return true;
  }
  return false;
}

bool ThreadCall(const qxsim_call& call) {
  const std::string function = call.function;
  return function == "QXCNTDRV_updateFirmware2" || function == "QXCNTDRV_setAttributeUTF8";
}

// The session's invariants; an empty text when all hold.
std::string Check(const SessionTrace& trace, const std::vector<qxsim_call>& baseline, std::size_t index,
                  const Fault& fault) {
  std::ostringstream problems;
  const qxsim_call& call = baseline[index];
  if (!trace.ended) problems << " the update never ended;";
  if (trace.itemExists) {
    const std::int32_t s = trace.final.state;
    if (s != hardening::kStateIdle && s != hardening::kStateApplied && s != hardening::kStateFailed)
      problems << " final state " << s << ";";
    if (trace.lockHeldAfterUpdate) problems << " action lock held after the update;";
    if (trace.beginAgain != S_OK) problems << " a new begin answered " << Hex(trace.beginAgain) << ";";
  }
  if (trace.lockHeldAtEnd) problems << " action lock held after the release;";
  // A close that answered a fault did not close; the plug-in rightly ignores it.
  if (trace.openControllers != 0 && std::string(call.function) != "QXCNTDRV_closeController")
    problems << " " << trace.openControllers << " controllers left open;";

  if (ThreadCall(call)) {
    const bool ignoredWrite = std::string(call.function) == "QXCNTDRV_setAttributeUTF8" &&
                              call.attribute == kVersionAttribute && fault.status == -26934;
    const std::int32_t expected = ignoredWrite ? hardening::kStateApplied : hardening::kStateFailed;
    if (trace.final.state != expected) problems << " update ended in " << trace.final.state << ";";
  } else {
    const StepResult& hit = StepOfCall(trace, index + 1);
    const bool discovery = std::string(hit.name) == "EnumerateItems" && hit.result == S_FALSE;
    if (SUCCEEDED(hit.result) && !discovery && !Absorbed(baseline, index, fault.status)) {
      problems << " " << hit.name << " answered " << Hex(hit.result) << ";";
    }
    if (FAILED(hit.result) && !Translated(hit.result))
      problems << " " << hit.name << " answered " << Hex(hit.result) << ";";
  }
  for (const StepResult& step : trace.steps) {
    if (FAILED(step.result) && !Translated(step.result))
      problems << " " << step.name << " answered " << Hex(step.result) << ";";
  }
  return problems.str();
}

TEST_F(FaultInjectionTest, SessionWithoutFaultsAppliesTheUpdate) {
  const SessionTrace trace = Run(nullptr);
  for (const StepResult& step : trace.steps) {
    SCOPED_TRACE(step.name);
    EXPECT_TRUE(SUCCEEDED(step.result)) << Hex(step.result);
  }
  EXPECT_EQ(trace.final.state, hardening::kStateApplied);
  EXPECT_EQ(trace.beginAgain, S_OK);
  EXPECT_FALSE(trace.lockHeldAfterUpdate);
  EXPECT_FALSE(trace.lockHeldAtEnd);
  EXPECT_EQ(trace.openControllers, 0u);
  EXPECT_GT(qxsim_callLogSize(), 10u);
}

TEST_F(FaultInjectionTest, EveryDriverCallFailingLeavesTheSessionSound) {
  Run(nullptr);
  const std::vector<qxsim_call> baseline = qxtest::SimulatorCallLog();
  ASSERT_FALSE(baseline.empty());
  std::uint64_t sessions = 0;
  for (const bool persistent : {false, true}) {
    for (const std::int32_t status : kStatuses) {
      std::map<std::string, std::uint64_t> ordinal;
      for (std::size_t index = 0; index < baseline.size(); ++index) {
        const Fault fault{baseline[index].function, ++ordinal[baseline[index].function], status, persistent};
        const SessionTrace trace = Run(&fault);
        ++sessions;
        const std::string problems = Check(trace, baseline, index, fault);
        EXPECT_EQ(problems, "") << "call " << index + 1 << " (" << fault.function << " #" << fault.nth << ") answering "
                                << status << (persistent ? " from then on" : " once");
      }
    }
  }
  std::cout << "driver calls per session: " << baseline.size() << ", sessions with a fault: " << sessions
            << (markerPresent_ ? ", with the action lock\n" : ", without the action lock\n");
}

}  // namespace
