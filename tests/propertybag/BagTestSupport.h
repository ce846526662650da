// Helpers shared by the property bag tests: bags held as a host holds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "hostapi/ItqSysPropertyBag.h"
#include "includes/hostkit/ComPtr.h"
#include "propertybag/CtqDynamicPropertyBag.h"
#include "qx/util/BStr.h"

namespace bagtest {

// A new empty bag with the one reference its creator adds.
inline ComPtr<ItqSysPropertyBag4> NewBag() {
  CtqDynamicPropertyBagObject* raw = nullptr;
  EXPECT_EQ(CtqDynamicPropertyBagObject::CreateInstance(&raw), S_OK);
  raw->AddRef();
  return ComPtr<ItqSysPropertyBag4>::Adopt(raw);
}

// A clone of `bag` through the host interface, as the host's newest interface.
inline ComPtr<ItqSysPropertyBag4> CloneOf(ItqSysPropertyBag4* bag) {
  ComPtr<ItqSysPropertyBag> copy;
  EXPECT_EQ(bag->Clone(copy.put()), S_OK);
  ComPtr<ItqSysPropertyBag4> copy4;
  if (copy) {
    EXPECT_EQ(copy.As(copy4), S_OK);
  }
  return copy4;
}

inline std::vector<ULONG> Drain(ItqSysEnumPropertyTag* tags) {
  std::vector<ULONG> out;
  ULONG tag = 0;
  ULONG fetched = 0;
  while (tags != nullptr && tags->Next(1, &tag, &fetched) == S_OK) out.push_back(tag);
  return out;
}

inline std::vector<ULONG> AllTags(ItqSysPropertyBag* bag) {
  ComPtr<ItqSysEnumPropertyTag> tags;
  bag->EnumPropertyTags(tags.put());
  return Drain(tags.get());
}

inline std::vector<ULONG> ModifiedTags(ItqSysPropertyBag2* bag) {
  ComPtr<ItqSysEnumPropertyTag> tags;
  bag->EnumModifiedPropertyTags(tags.put());
  return Drain(tags.get());
}

// The text of a host string a getter returned (freed here); "<null>" for null.
inline std::wstring TakeString(wchar_t* text) {
  const qx::util::BStrPtr owned(text);
  return text == nullptr ? L"<null>" : std::wstring(text, qx::util::BStrLength(text));
}

inline std::wstring StringOf(ItqSysPropertyBag* bag, ULONG tag) {
  wchar_t* text = nullptr;
  EXPECT_EQ(bag->GetString(tag, &text), S_OK);
  return TakeString(text);
}

// Sets the local time zone for one test and puts the previous one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      had_ = true;
      old_ = old;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

constexpr GUID kGuid = hostapi::ParseGuid("275AA763-ED7C-4E55-8DF9-89DAB3868DD6");

inline bool SameDateTime(const tqSysDateTime& a, const tqSysDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

}  // namespace bagtest
