// Test support for the controller item: items made by the real factory over the
// simulated driver, bag contents rendered as text, and caught exceptions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/ItqSysPropertyBag.h"
#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/cache/ItemHandle.h"
#include "tests/driver/SimulatedDriver.h"

namespace devicetest {

ComPtr<ItqSysPropertyBag4> BagOf(hostkit::Item& item);

// What an operation raised.
struct Raised {
  enum class Kind { None, Status, HResult, Other } kind = Kind::None;
  std::int32_t code = 0;
  std::string payload;
};
Raised Capture(const std::function<void()>& operation);

// Driver reads in call order: one entry per text read (its size query) and per number read.
std::vector<std::uint32_t> AttributeReadsSince(std::uint64_t logPosition);

class DeviceTest : public qxtest::SimulatedDriverTest {
 protected:
  void TearDown() override;
  // An item created by the factory, as the item cache asks for it.
  hostkit::Item& CreateItem(const std::string& name = "275aa763-ed7c-4e55-8df9-89dab3868dd6");

  hostkit::ItemHandlePtr handle_;
};

}  // namespace devicetest
