// Copying between bags, written against the host interface so that any bag can be the source.
#include <climits>
#include <ctime>
#include <utility>

#include "includes/hostkit/ComPtr.h"
#include "propertybag/CtqDynamicPropertyBag.h"
#include "propertybag/GuardedCall.h"
#include "qx/util/AbsTime.h"
#include "qx/util/BStr.h"
#include "qx/util/CqxCSLock.h"
#include "qx/util/Exception.h"

namespace {

// Calls Next(1, ...) until it stops answering S_OK, handing each tag to `visit`;
// a failing visit ends the walk with its result.
template <class Visit>
HRESULT ForEachTag(ItqSysEnumPropertyTag* tags, Visit&& visit) {
  ULONG tag = 0;
  ULONG fetched = 0;
  while (tags->Next(1, &tag, &fetched) == S_OK) {
    const HRESULT hr = visit(tag);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Fits a 32-bit field read as signed, less `bias`, into a tm field.
bool ToTmField(std::uint32_t field, std::int64_t bias, int* out) {
  const std::int64_t v = static_cast<std::int64_t>(static_cast<std::int32_t>(field)) - bias;
  if (v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// A local date-time from a bag that has no timestamps, back as a timestamp (all zero: no time).
tqSysAttrTimestampUTC TimestampFromLocal(const tqSysDateTime& local) {
  constexpr tqSysAttrTimestampUTC kNoTime{0, 0};
  if (static_cast<std::int32_t>(local.year) <= 1903) return kNoTime;
  struct tm broken {};
  if (!ToTmField(local.year, 1900, &broken.tm_year) || !ToTmField(local.month, 1, &broken.tm_mon) ||
      !ToTmField(local.day, 0, &broken.tm_mday) || !ToTmField(local.hour, 0, &broken.tm_hour) ||
      !ToTmField(local.minute, 0, &broken.tm_min) || !ToTmField(local.second, 0, &broken.tm_sec))
    return kNoTime;
  broken.tm_isdst = -1;
  try {
    const qx::util::AbsTime t = qx::util::LocalTimeToAbsTime(broken);
    return tqSysAttrTimestampUTC{t.fraction, t.seconds};
  } catch (const qx::util::exception::Exception&) {
    return kNoTime;  // before 1970-01-01 00:00:01 or not representable
  }
}

HRESULT CopyOne(CtqDynamicPropertyBag* dest, ItqSysPropertyBag* src, ItqSysPropertyBag2* src2, ULONG tag) {
  ULONG type = 0;
  HRESULT hr = src->GetPropertyType(tag, &type);
  if (FAILED(hr)) return hr;
  switch (type) {
    case kPropTypeBool: {
      std::int32_t v = 0;
      if (FAILED(hr = src->GetBool(tag, &v))) return hr;
      return dest->SetBool(tag, v);
    }
    case kPropTypeInt: {
      std::int32_t v = 0;
      if (FAILED(hr = src->GetInt(tag, &v))) return hr;
      return dest->SetInt(tag, v);
    }
    case kPropTypeUInt: {
      ULONG v = 0;
      if (FAILED(hr = src->GetUInt(tag, &v))) return hr;
      return dest->SetUInt(tag, v);
    }
    case kPropTypeDouble: {
      double v = 0;
      if (FAILED(hr = src->GetDouble(tag, &v))) return hr;
      return dest->SetDouble(tag, v);
    }
    case kPropTypeGuid: {
      GUID v{};
      if (FAILED(hr = src->GetGuid(tag, &v))) return hr;
      return dest->SetGuid(tag, v);
    }
    case kPropTypeString: {
      wchar_t* raw = nullptr;
      hr = src->GetString(tag, &raw);
      const qx::util::BStrPtr text(raw);
      if (FAILED(hr)) return hr;
      return dest->SetString(tag, text.get());
    }
    case kPropTypeTimestamp: {
      tqSysAttrTimestampUTC stamp{};
      if (src2 != nullptr) {
        if (FAILED(hr = src2->GetTimestamp(tag, &stamp))) return hr;
      } else {
        tqSysDateTime local{};
        if (FAILED(hr = src->GetDateTime(tag, &local))) return hr;
        stamp = TimestampFromLocal(local);
      }
      return dest->SetTimestamp(tag, &stamp);
    }
    default:
      return E_FAIL;
  }
}

}  // namespace

HRESULT CtqDynamicPropertyBag::CopyFrom(CtqDynamicPropertyBag* dest, ItqSysPropertyBag* src) noexcept {
  if (src == nullptr || dest == nullptr) return E_POINTER;
  return GuardedCall([&] {
    HRESULT hr = dest->RemoveAllProperties();
    if (FAILED(hr)) return hr;

    Tags marks;
    ComPtr<ItqSysPropertyBag2> src2;
    if (SUCCEEDED(src->QueryInterface(kIidOf<ItqSysPropertyBag2>, src2.put_void())) && src2) {
      ComPtr<ItqSysEnumPropertyTag> modified;
      if (src2->EnumModifiedPropertyTags(modified.put()) == S_OK && modified) {
        hr = ForEachTag(modified.get(), [&](ULONG tag) {
          marks.insert(tag);
          return S_OK;
        });
        if (FAILED(hr)) return hr;
      }
    } else {
      src2.reset();
    }

    ComPtr<ItqSysEnumPropertyTag> all;
    hr = src->EnumPropertyTags(all.put());
    if (FAILED(hr)) return hr;
    if (hr == S_OK && all) {
      hr = ForEachTag(all.get(), [&](ULONG tag) { return CopyOne(dest, src, src2.get(), tag); });
      if (FAILED(hr)) return hr;
    }
    return dest->ReplaceModified(std::move(marks));
  });
}

HRESULT CtqDynamicPropertyBag::Clone(ItqSysPropertyBag** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = nullptr;
  return GuardedCall([&] {
    CtqDynamicPropertyBagObject* raw = nullptr;
    HRESULT hr = CtqDynamicPropertyBagObject::CreateInstance(&raw);
    if (FAILED(hr)) return hr;
    raw->AddRef();
    auto clone = ComPtr<CtqDynamicPropertyBagObject>::Adopt(raw);
    // The source is one of ours: the clone shares its values, taken under its lock
    // as one moment of it, instead of copying them tag by tag through the interface.
    // The clone is not shared yet, so it needs no lock, and it starts without marks.
    {
      Kodex::CqxCSLock hold(lock_);
      clone->table_ = table_;
    }
    *copy = clone.detach();
    return S_OK;
  });
}
