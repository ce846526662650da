#include "propertybag/CtqDynamicPropertyBag.h"

#include <cwchar>
#include <memory>
#include <utility>
#include <variant>

#include "includes/hostkit/ComPtr.h"
#include "propertybag/CtqSysEnumPropertyTagsSTL.h"
#include "propertybag/GuardedCall.h"
#include "propertybag/HostStringLength.h"
#include "propertybag/PropertyTypeCode.h"
#include "qx/util/AbsTime.h"
#include "qx/util/BStr.h"
#include "qx/util/CqxCSLock.h"
#include "qx/util/Exception.h"

namespace {

constexpr std::uint32_t kNoTimeField = 0xFFFFFFFFu;

// A new enumerator with one reference over its own copy of `tags`.
HRESULT MakeTagEnumerator(const std::set<unsigned int>& tags, ItqSysEnumPropertyTag** out) {
  auto snapshot = std::make_shared<const std::set<unsigned int>>(tags);
  CQXComObject<CtqSysEnumPropertyTags>* raw = nullptr;
  const HRESULT created = CQXComObject<CtqSysEnumPropertyTags>::CreateInstance(&raw);
  if (FAILED(created)) return created;
  raw->AddRef();
  auto enumerator = ComPtr<CQXComObject<CtqSysEnumPropertyTags>>::Adopt(raw);
  const HRESULT initialised = enumerator->Init(nullptr, std::move(snapshot));
  if (FAILED(initialised)) return initialised;
  *out = enumerator.detach();
  return S_OK;
}

bool IsUnsetTimestamp(const tqSysAttrTimestampUTC& t) { return t.fraction == 0 && t.seconds == 0; }

}  // namespace

template <class Build>
HRESULT CtqDynamicPropertyBag::Store(ULONG tag, ULONG type, Build&& build) {
  Kodex::CqxCSLock hold(lock_);
  const auto at = values_.lower_bound(tag);
  const bool present = at != values_.end() && at->first == tag;
  if (present && TypeOf(at->second) != type) return QX_E_WRONG_TYPE;
  // Built first: running out of memory here changes nothing.
  PropertySlot fresh = build();
  // Marked next: if the insert below runs out of memory the new mark is taken back,
  // and nothing that can fail comes after the value is in place.
  const auto [mark, marked] = modified_.insert(tag);
  if (present) {
    at->second = std::move(fresh);  // same memory on both sides: nothing is copied
    return S_OK;
  }
  try {
    values_.emplace_hint(at, tag, std::move(fresh));
  } catch (...) {
    if (marked) modified_.erase(mark);
    throw;
  }
  return S_OK;
}

template <class T>
HRESULT CtqDynamicPropertyBag::Find(ULONG tag, const T** found) const {
  const auto entry = values_.find(tag);
  if (entry == values_.end()) return QX_E_NOT_FOUND;
  *found = std::get_if<T>(&entry->second.value);
  return *found != nullptr ? S_OK : QX_E_WRONG_TYPE;
}

template <class T, class Out>
HRESULT CtqDynamicPropertyBag::Read(ULONG tag, Out* out) {
  if (out == nullptr) return E_POINTER;
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    const T* found = nullptr;
    const HRESULT hr = Find<T>(tag, &found);
    if (SUCCEEDED(hr)) *out = static_cast<Out>(*found);
    return hr;
  });
}

template <class T>
HRESULT CtqDynamicPropertyBag::Write(ULONG tag, T value) {
  return GuardedCall(
      [&] { return Store(tag, kPropertyTypeCodeOf<T>, [&] { return PropertySlot(std::in_place_type<T>, value); }); });
}

HRESULT CtqDynamicPropertyBag::ReplaceModified(Tags marks) {
  Kodex::CqxCSLock hold(lock_);
  // Only tags present now may carry a mark.
  for (auto it = marks.begin(); it != marks.end();) it = values_.count(*it) != 0 ? std::next(it) : marks.erase(it);
  modified_.swap(marks);
  return S_OK;
}

HRESULT CtqDynamicPropertyBag::EnumPropertyTags(ItqSysEnumPropertyTag** tags) {
  if (tags == nullptr) return E_POINTER;
  *tags = nullptr;
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    if (values_.empty()) return S_FALSE;
    Tags all;
    for (const auto& entry : values_) all.insert(all.end(), entry.first);
    return MakeTagEnumerator(all, tags);
  });
}

HRESULT CtqDynamicPropertyBag::Exists(ULONG tag) {
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    return values_.count(tag) != 0 ? S_OK : S_FALSE;
  });
}

HRESULT CtqDynamicPropertyBag::GetPropertyType(ULONG tag, ULONG* type) {
  if (type == nullptr) return E_POINTER;
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    const auto entry = values_.find(tag);
    if (entry == values_.end()) return QX_E_NOT_FOUND;
    *type = TypeOf(entry->second);
    return S_OK;
  });
}

HRESULT CtqDynamicPropertyBag::RemoveProperty(ULONG tag) {
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    const auto entry = values_.find(tag);
    if (entry == values_.end()) return QX_E_NOT_FOUND;
    values_.erase(entry);
    modified_.erase(tag);
    return S_OK;
  });
}

HRESULT CtqDynamicPropertyBag::RemoveAllProperties() {
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    values_.clear();
    modified_.clear();
    memory_.Recycle();  // no value is left that lives in it
    return S_OK;
  });
}

HRESULT CtqDynamicPropertyBag::SetBool(ULONG tag, std::int32_t value) { return Write<bool>(tag, value != 0); }
HRESULT CtqDynamicPropertyBag::SetInt(ULONG tag, std::int32_t value) { return Write<int>(tag, value); }
HRESULT CtqDynamicPropertyBag::SetUInt(ULONG tag, ULONG value) { return Write<unsigned int>(tag, value); }
HRESULT CtqDynamicPropertyBag::SetDouble(ULONG tag, double value) { return Write<double>(tag, value); }
HRESULT CtqDynamicPropertyBag::SetGuid(ULONG tag, GUID value) { return Write<_GUID>(tag, value); }

HRESULT CtqDynamicPropertyBag::SetString(ULONG tag, const wchar_t* value) {
  return GuardedCall([&] {
    const std::size_t length = value != nullptr ? std::wcslen(value) : 0;
    if (!FitsHostString(length)) return E_INVALIDARG;
    Kodex::CqxCSLock hold(lock_);
    // The usual refresh writes a text no longer than the one it replaces: in place,
    // without allocating.
    const auto entry = values_.find(tag);
    PropertyText* text = entry != values_.end() ? std::get_if<PropertyText>(&entry->second.value) : nullptr;
    if (text != nullptr && value != nullptr && length <= text->capacity()) {
      modified_.insert(tag);
      text->assign(value, length);
      return S_OK;
    }
    return Store(tag, kPropTypeString, [&] {
      if (value == nullptr) return PropertySlot(std::in_place_type<NullText>);
      return PropertySlot(std::in_place_type<PropertyText>, value, length, PropertyText::allocator_type(&memory_));
    });
  });
}

HRESULT CtqDynamicPropertyBag::SetDateTime(ULONG, const tqSysDateTime*) { return E_NOTIMPL; }

HRESULT CtqDynamicPropertyBag::GetBool(ULONG tag, std::int32_t* value) {
  if (value == nullptr) return E_POINTER;
  *value = 0;
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    const bool* found = nullptr;
    const HRESULT hr = Find<bool>(tag, &found);
    if (SUCCEEDED(hr)) *value = *found ? 1 : 0;
    return hr;
  });
}

HRESULT CtqDynamicPropertyBag::GetInt(ULONG tag, std::int32_t* value) { return Read<int>(tag, value); }
HRESULT CtqDynamicPropertyBag::GetUInt(ULONG tag, ULONG* value) { return Read<unsigned int>(tag, value); }
HRESULT CtqDynamicPropertyBag::GetDouble(ULONG tag, double* value) { return Read<double>(tag, value); }
HRESULT CtqDynamicPropertyBag::GetGuid(ULONG tag, GUID* value) { return Read<_GUID>(tag, value); }

HRESULT CtqDynamicPropertyBag::GetString(ULONG tag, wchar_t** value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    const auto entry = values_.find(tag);
    if (entry == values_.end()) return QX_E_NOT_FOUND;
    if (std::holds_alternative<NullText>(entry->second.value)) return S_OK;
    const auto* text = std::get_if<PropertyText>(&entry->second.value);
    if (text == nullptr) return QX_E_WRONG_TYPE;
    // The length fitted a host string when it was stored.
    *value = qx::util::AllocBStrLen(text->data(), static_cast<std::uint32_t>(text->size()));
    return S_OK;
  });
}

HRESULT CtqDynamicPropertyBag::GetDateTime(ULONG tag, tqSysDateTime* value) {
  if (value == nullptr) return E_POINTER;
  *value = tqSysDateTime{kNoTimeField, kNoTimeField, kNoTimeField, kNoTimeField, kNoTimeField, kNoTimeField};
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    tqSysAttrTimestampUTC stamp{};
    const HRESULT hr = GetTimestamp(tag, &stamp);
    if (FAILED(hr) || IsUnsetTimestamp(stamp)) return hr;
    struct tm local {};
    try {
      local = qx::util::AbsTimeToLocalTime(qx::util::AbsTime{stamp.fraction, stamp.seconds}, true);
    } catch (const qx::util::exception::Exception&) {
      return hr;  // not representable as local time: reported as "no time"
    }
    *value = tqSysDateTime{static_cast<std::uint32_t>(local.tm_year + 1900), static_cast<std::uint32_t>(local.tm_mon + 1),
                           static_cast<std::uint32_t>(local.tm_mday),        static_cast<std::uint32_t>(local.tm_hour),
                           static_cast<std::uint32_t>(local.tm_min),         static_cast<std::uint32_t>(local.tm_sec)};
    return hr;
  });
}

HRESULT CtqDynamicPropertyBag::ClearModified() {
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    if (modified_.empty()) return S_FALSE;
    modified_.clear();
    return S_OK;
  });
}

HRESULT CtqDynamicPropertyBag::EnumModifiedPropertyTags(ItqSysEnumPropertyTag** tags) {
  if (tags == nullptr) return E_POINTER;
  *tags = nullptr;
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    if (modified_.empty()) return S_FALSE;
    return MakeTagEnumerator(modified_, tags);
  });
}

HRESULT CtqDynamicPropertyBag::GetTimestamp(ULONG tag, tqSysAttrTimestampUTC* value) {
  return Read<tqSysAttrTimestampUTC>(tag, value);
}

HRESULT CtqDynamicPropertyBag::SetTimestamp(ULONG tag, const tqSysAttrTimestampUTC* value) {
  if (value == nullptr) return E_POINTER;
  return Write<tqSysAttrTimestampUTC>(tag, *value);
}

HRESULT CtqDynamicPropertyBag::Lock() {
  // The hold taken here outlives the call; Unlock gives it back.
  lock_.Lock(0xFFFFFFFFu);
  ++explicitLocks_;
  return S_OK;
}

HRESULT CtqDynamicPropertyBag::Unlock() {
  Kodex::CqxCSLock hold(lock_);
  if (explicitLocks_ == 0) return E_FAIL;
  --explicitLocks_;
  lock_.Unlock();
  return S_OK;
}

HRESULT CtqDynamicPropertyBag::UnmarkModified(ULONG tag, std::int32_t* anyLeft) {
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    HRESULT hr = QX_E_NOT_FOUND;
    if (values_.count(tag) != 0) hr = modified_.erase(tag) != 0 ? S_OK : S_FALSE;
    if (anyLeft != nullptr) *anyLeft = modified_.empty() ? 0 : 1;
    return hr;
  });
}

HRESULT CtqDynamicPropertyBag::MarkModified(ULONG tag) {
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    if (values_.count(tag) == 0) return QX_E_NOT_FOUND;
    modified_.insert(tag);
    return S_OK;
  });
}
