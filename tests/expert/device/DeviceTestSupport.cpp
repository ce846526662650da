#include "tests/expert/device/DeviceTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "includes/hostkit/HResultException.h"
#include "qx/util/BStr.h"
#include "source/cControllerDeviceFactory.h"
#include "status/QxErrException.h"

namespace devicetest {
namespace {

std::wstring Printed(const wchar_t* format, ...) {
  wchar_t buffer[128];
  va_list args;
  va_start(args, format);
  std::vswprintf(buffer, sizeof buffer / sizeof buffer[0], format, args);
  va_end(args);
  return buffer;
}

std::wstring GuidText(const GUID& g) {
  return Printed(L"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3, g.Data4[0],
                 g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

}  // namespace

std::optional<BagValue> ReadValue(ItqSysPropertyBag* bag, ULONG tag) {
  BagValue value;
  if (bag->GetPropertyType(tag, &value.type) != S_OK) return std::nullopt;
  bool read = false;
  switch (value.type) {
    case kPropTypeBool: {
      std::int32_t v = 0;
      read = bag->GetBool(tag, &v) == S_OK;
      value.text = v != 0 ? L"true" : L"false";
      break;
    }
    case kPropTypeInt: {
      std::int32_t v = 0;
      read = bag->GetInt(tag, &v) == S_OK;
      value.text = std::to_wstring(v);
      break;
    }
    case kPropTypeUInt: {
      ULONG v = 0;
      read = bag->GetUInt(tag, &v) == S_OK;
      value.text = std::to_wstring(v);
      break;
    }
    case kPropTypeDouble: {
      double v = 0;
      read = bag->GetDouble(tag, &v) == S_OK;
      value.text = Printed(L"%.17g", v);
      break;
    }
    case kPropTypeGuid: {
      GUID v{};
      read = bag->GetGuid(tag, &v) == S_OK;
      value.text = GuidText(v);
      break;
    }
    case kPropTypeString: {
      wchar_t* v = nullptr;
      read = bag->GetString(tag, &v) == S_OK;
      const qx::util::BStrPtr owned(v);
      if (v != nullptr) value.text.assign(v, qx::util::BStrLength(v));
      break;
    }
    default:
      break;
  }
  EXPECT_TRUE(read) << "tag " << std::hex << tag << " type " << value.type;
  return value;
}

std::vector<ULONG> TagsOf(ItqSysPropertyBag* bag) {
  std::vector<ULONG> tags;
  ComPtr<ItqSysEnumPropertyTag> list;
  EXPECT_TRUE(SUCCEEDED(bag->EnumPropertyTags(list.put())));
  ULONG tag = 0;
  ULONG fetched = 0;
  while (list && list->Next(1, &tag, &fetched) == S_OK) tags.push_back(tag);
  return tags;
}

ComPtr<ItqSysPropertyBag4> BagOf(hostkit::Item& item) { return ComPtr<ItqSysPropertyBag4>::Adopt(item.GetPropertyBag()); }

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
