/*
 * Turns the properties of a bag into type and text pairs that tests can compare. ReadValue asks
 * for the type of a tag first and then calls the getter that matches it; TagsOf walks the
 * enumerator to list the tags. A failed read is reported to the running test and also shows in the
 * returned text.
 */
#include "tests/support/BagValue.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "hostapi/BStr.h"
#include "includes/hostkit/ComPtr.h"

namespace qxtest {
namespace {

std::wstring Printed(const wchar_t* format, ...) {
  // vswprintf takes the size in wide characters, not bytes. The results must fit into 127 of them;
  // a GUID takes 38.
  wchar_t buffer[128];
  va_list args;
  va_start(args, format);
  std::vswprintf(buffer, sizeof buffer / sizeof buffer[0], format, args);
  va_end(args);
  return buffer;
}

std::wstring GuidText(const GUID& g) {
  return Printed(L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                 g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

}  // namespace

std::optional<BagValue> ReadValue(ItqSysPropertyBag* bag, ULONG tag) {
  BagValue value;
  if (bag->GetPropertyType(tag, &value.type) != S_OK) return std::nullopt;
  // An unknown type calls no getter, so this value survives the switch and is reported as a failed
  // read.
  HRESULT hr = E_FAIL;
  switch (value.type) {
    case kPropTypeBool: {
      std::int32_t v = 0;
      hr = bag->GetBool(tag, &v);
      value.text = v != 0 ? L"true" : L"false";
      break;
    }
    case kPropTypeInt: {
      std::int32_t v = 0;
      hr = bag->GetInt(tag, &v);
      value.text = std::to_wstring(v);
      break;
    }
    case kPropTypeUInt: {
      ULONG v = 0;
      hr = bag->GetUInt(tag, &v);
      value.text = std::to_wstring(v);
      break;
    }
    case kPropTypeDouble: {
      double v = 0;
      hr = bag->GetDouble(tag, &v);
      // 17 significant digits identify a double exactly, so 0.1 reads 0.10000000000000001.
      value.text = Printed(L"%.17g", v);
      break;
    }
    case kPropTypeGuid: {
      GUID v{};
      hr = bag->GetGuid(tag, &v);
      value.text = GuidText(v);
      break;
    }
    case kPropTypeString: {
      hostapi::BStrHolder v;
      hr = bag->GetString(tag, v.put());
      // The explicit length keeps NUL characters inside the string; a null string gives empty
      // text.
      if (v.get() != nullptr) value.text.assign(v.get(), v.length());
      break;
    }
    default:
      break;
  }
  if (hr != S_OK) {
    // std::hex stays in force on the stream, so the type is printed in hexadecimal too.
    ADD_FAILURE() << "tag " << std::hex << tag << " type " << value.type << " read 0x" << static_cast<unsigned>(hr);
    value.text = Printed(L"read failed 0x%08X", static_cast<unsigned>(hr));
  }
  return value;
}

std::vector<ULONG> TagsOf(ItqSysPropertyBag* bag) {
  std::vector<ULONG> tags;
  ComPtr<ItqSysEnumPropertyTag> list;
  // The ASSERT macros cannot be used in a function that returns a value, so the loop tests the
  // pointer itself.
  EXPECT_TRUE(SUCCEEDED(bag->EnumPropertyTags(list.put())));
  ULONG tag = 0;
  ULONG fetched = 0;
  while (list && list->Next(1, &tag, &fetched) == S_OK && fetched == 1) tags.push_back(tag);
  return tags;
}

}  // namespace qxtest
