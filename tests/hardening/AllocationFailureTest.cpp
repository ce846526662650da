// Runs out of memory at every allocation of a property request, an
// enumeration and a bag clone made through the plug-in loaded with dlopen:
// each call either succeeds untouched or fails with an HRESULT, and the next
// call with memory to spare works again. Leaks show in the sanitizer build.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>

#include "hostapi/BStr.h"
#include "tests/driver/SimulatedDriver.h"
#include "tests/hardening/HostSession.h"
#include "tests/support/allocator/FailingAllocator.h"

namespace {

using hardening::HostSession;
using qxtest::AllocationBudget;

// More than any single call here allocates; reaching it means the loop lost its way.
constexpr std::int64_t kMaxAllocations = 20000;

struct Operation {
  const char* name;
  // Sets up what the call needs (with memory to spare), then the call itself.
  std::function<void(HostSession&)> prepare;
  std::function<HRESULT(HostSession&)> call;
};

HRESULT EnumerateTags(HostSession& session) {
  ComPtr<ItqSysPropertyBag4> bag;
  HRESULT hr = session.expert()->GetItemProperties(hardening::kItemName, bag.put());
  if (FAILED(hr)) return hr;
  ComPtr<ItqSysEnumPropertyTag> tags;
  hr = bag->EnumPropertyTags(tags.put());
  if (FAILED(hr)) return hr;
  ULONG tag[8];
  ULONG fetched = 0;
  while ((hr = tags->Next(8, tag, &fetched)) == S_OK) {
  }
  if (FAILED(hr)) return hr;
  ComPtr<ItqSysEnumPropertyTag> copy;
  return tags->Clone(copy.put());
}

HRESULT CloneBag(HostSession& session) {
  ComPtr<ItqSysPropertyBag4> bag;
  HRESULT hr = session.expert()->GetItemProperties(hardening::kItemName, bag.put());
  if (FAILED(hr)) return hr;
  ComPtr<ItqSysPropertyBag> copy;
  hr = bag->Clone(copy.put());
  if (SUCCEEDED(hr) && !copy) return E_UNEXPECTED;
  return hr;
}

const Operation kOperations[] = {
    {"first property request", [](HostSession& s) { s.EnumerateItems(); },
     [](HostSession& s) { return s.GetItemProperties(); }},
    {"later property request",
     [](HostSession& s) {
       s.EnumerateItems();
       s.GetItemProperties();
     },
     [](HostSession& s) { return s.GetItemProperties(); }},
    // After discovery: discovery itself turns every failure into "no items".
    {"item enumeration", [](HostSession& s) { s.EnumerateItems(); }, [](HostSession& s) { return s.EnumerateItems(); }},
    {"tag enumeration",
     [](HostSession& s) {
       s.EnumerateItems();
       s.GetItemProperties();
     },
     &EnumerateTags},
    {"bag clone",
     [](HostSession& s) {
       s.EnumerateItems();
       s.GetItemProperties();
     },
     &CloneBag},
    {"update status", [](HostSession& s) { s.EnumerateItems(); }, [](HostSession& s) { return s.Status().result; }},
};

class AllocationFailureTest : public qxtest::SimulatedDriverTest {};

TEST_F(AllocationFailureTest, EveryFailedAllocationFailsTheCallCleanly) {
  std::int64_t failedAllocations = 0;
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    bool completed = false;
    for (std::int64_t granted = 0; granted < kMaxAllocations && !completed; ++granted) {
      qxsim_reset();
      HostSession session;
      ASSERT_EQ(session.Create(), S_OK);
      ASSERT_EQ(session.Initialize(), S_OK);
      op.prepare(session);
      HRESULT hr = S_OK;
      bool exhausted = false;
      {
        const AllocationBudget budget(granted);
        hr = op.call(session);
        exhausted = budget.Exhausted();
      }
      if (!exhausted) {
        completed = true;
        EXPECT_TRUE(SUCCEEDED(hr)) << "with memory to spare: 0x" << std::hex << hr;
        continue;
      }
      ++failedAllocations;
      EXPECT_TRUE(FAILED(hr)) << "allocation " << granted + 1 << " failed, yet the call answered 0x" << std::hex << hr;
      // Nothing half-done stays behind: the same call works once memory is back.
      EXPECT_TRUE(SUCCEEDED(op.call(session))) << "after allocation " << granted + 1 << " failed";
      session.Uninitialize();
    }
    EXPECT_TRUE(completed) << "never completed within " << kMaxAllocations << " allocations";
  }
  std::cout << "allocations failed: " << failedAllocations << "\n";
}

}  // namespace
