/*
 * Creates controller items through the factory and turns their behaviour into plain data that a
 * test can compare. CreateItem stores the item in handle_, and the reference it returns may be
 * used only while that handle holds the item. Capture turns an exception into a kind, a code and a
 * payload, and AttributeReadsSince filters the driver's call log from a position the test noted
 * earlier.
 */
#include "tests/expert/device/DeviceTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "includes/hostkit/HResultException.h"
#include "qx/util/BStr.h"
#include "source/cControllerDeviceFactory.h"
#include "status/QxErrException.h"

namespace devicetest {
ComPtr<ItqSysPropertyBag4> BagOf(hostkit::Item& item) {
  return ComPtr<ItqSysPropertyBag4>::Adopt(item.GetPropertyBag());
}

Raised Capture(const std::function<void()>& operation) {
  Raised raised;
  try {
    operation();
  } catch (const qxerr::Exception& e) {
    raised.kind = Raised::Kind::Status;
    raised.code = e.Code();
    raised.payload = e.Payload() != nullptr ? e.Payload() : "";
  } catch (const hostkit::HResultException& e) {
    raised.kind = Raised::Kind::HResult;
    raised.code = e.Code();
    raised.payload = e.Payload() != nullptr ? e.Payload() : "";
  } catch (...) {
    raised.kind = Raised::Kind::Other;
  }
  return raised;
}

std::vector<std::uint32_t> AttributeReadsSince(std::uint64_t logPosition) {
  std::vector<std::uint32_t> reads;
  const std::vector<qxsim_call> log = qxtest::SimulatorCallLog();
  for (std::size_t i = logPosition; i < log.size(); ++i) {
    const std::string function = log[i].function;
    const bool sizeQuery = function == "QXCNTDRV_getAttributeUTF8" && log[i].buffer_null != 0;
    if (sizeQuery || function == "QXCNTDRV_getAttributeU32") reads.push_back(log[i].attribute);
  }
  return reads;
}

void DeviceTest::TearDown() {
  // The item has to go first, while the simulated driver is still set up, because releasing it
  // closes the controller.
  handle_.reset();
  SimulatedDriverTest::TearDown();
}

hostkit::Item& DeviceTest::CreateItem(const std::string& name) {
  nQxControllerSysApiExpert_16_2::cControllerDeviceFactory factory;
  std::vector<hostkit::ItemHandlePtr> items = factory.CreateItems({name});
  EXPECT_EQ(items.size(), 1u);
  handle_ = items.at(0);
  return *handle_.item();
}

}  // namespace devicetest
