/*
 * Keeps typed values under numeric tags in a table that several bags may share, and remembers per
 * bag which tags were modified. Reads look through Current and copy the result out under the lock.
 * Writes first ask MarkIfUnchanged whether the stored value is already equal, and only then call
 * Writable, which copies a shared table, and Store, which puts the new slot in. A tag keeps its
 * type until it is removed, and a mark belongs only to a tag that is present. The lock must allow
 * re-entry by its holder, since methods call each other and run between Lock and Unlock.
 */
#include "propertybag/CtqDynamicPropertyBag.h"

#include <cstring>
#include <cwchar>
#include <memory>
#include <type_traits>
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

// Fills all six date-time fields when there is no time to report. Read as signed it is -1, which
// CopyFrom's year check turns back into an unset timestamp.
constexpr std::uint32_t kNoTimeField = 0xFFFFFFFFu;

// A new enumerator with one reference over its own copy of `tags`.
HRESULT MakeTagEnumerator(const std::set<unsigned int>& tags, ItqSysEnumPropertyTag** out) {
  // The enumerator walks this copy, so later changes to the bag neither disturb it nor show up in
  // it.
  auto snapshot = std::make_shared<const std::set<unsigned int>>(tags);
  CQXComObject<CtqSysEnumPropertyTags>* raw = nullptr;
  const HRESULT created = CQXComObject<CtqSysEnumPropertyTags>::CreateInstance(&raw);
  if (FAILED(created)) return created;
  // This reference passes to the smart pointer, so a failing Init below releases the object; on
  // success detach hands it to the caller.
  raw->AddRef();
  auto enumerator = ComPtr<CQXComObject<CtqSysEnumPropertyTags>>::Adopt(raw);
  const HRESULT initialised = enumerator->Init(nullptr, std::move(snapshot));
  if (FAILED(initialised)) return initialised;
  *out = enumerator.detach();
  return S_OK;
}

bool IsUnsetTimestamp(const tqSysAttrTimestampUTC& t) { return t.fraction == 0 && t.seconds == 0; }

// Whether writing `value` over `stored` would change nothing a reader can see: equal
// bit for bit, so that 0.0 and -0.0, or two NaNs of other payloads, stay apart.
template <class T>
bool SameValue(const T& stored, const T& value) noexcept {
  // Shuts out types with padding, whose stray bytes could make equal values compare as different.
  static_assert(std::is_floating_point_v<T> || std::has_unique_object_representations_v<T>,
                "equal bytes must mean equal values");
  return std::memcmp(&stored, &value, sizeof(T)) == 0;
}

// Null and empty text are different values: null matches only a stored NullText, and an empty
// string only a stored text of length 0.
bool SameText(const PropertySlot& stored, const wchar_t* value, std::size_t length) noexcept {
  if (value == nullptr) return std::holds_alternative<NullText>(stored.value);
  const auto* text = std::get_if<PropertyText>(&stored.value);
  return text != nullptr && text->size() == length && std::wmemcmp(text->data(), value, length) == 0;
}

}  // namespace

// A bag without a table reads as empty, with nothing allocated for it. The reference is good only
// under the lock and until Writable or RemoveAllProperties replaces the table.
const CtqDynamicPropertyBag::Values& CtqDynamicPropertyBag::Current() const noexcept {
  static const Values kNone;
  return table_ ? table_->values : kNone;
}

// Iterators taken from Current may belong to the shared table that is left behind here, so look
// the tag up again after this call. If the copy fails, the bag keeps the table it had.
PropertyTable& CtqDynamicPropertyBag::Writable() {
  if (!table_) {
    table_.reset(new PropertyTable);
  } else if (table_->Shared()) {
    table_ = PropertyTable::CopyOf(*table_);
  }
  return *table_;
}

template <class Same>
HRESULT CtqDynamicPropertyBag::MarkIfUnchanged(ULONG tag, ULONG type, Same&& same) {
  const Values& values = Current();
  const auto entry = values.find(tag);
  if (entry == values.end()) return S_FALSE;
  if (TypeOf(entry->second) != type) return QX_E_WRONG_TYPE;
  if (!same(entry->second)) return S_FALSE;
  // Writing an equal value still counts as a modification, so the tag is marked although the table
  // stays as it is.
  modified_.insert(tag);
  return S_OK;
}

template <class Build>
HRESULT CtqDynamicPropertyBag::Store(PropertyTable& table, ULONG tag, ULONG type, Build&& build) {
  Values& values = table.values;
  // Serves both as the presence test and as the insertion hint: with tags 3 and 7 stored, tag 5
  // finds 7, is therefore absent, and goes in just before it.
  const auto at = values.lower_bound(tag);
  const bool present = at != values.end() && at->first == tag;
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
    values.emplace_hint(at, tag, std::move(fresh));
  } catch (...) {
    if (marked) modified_.erase(mark);
    throw;
  }
  return S_OK;
}

// The pointer returned leads into the table, so the caller must hold the lock until it has copied
// the value.
template <class T>
HRESULT CtqDynamicPropertyBag::Find(ULONG tag, const T** found) const {
  const Values& values = Current();
  const auto entry = values.find(tag);
  if (entry == values.end()) return QX_E_NOT_FOUND;
  *found = std::get_if<T>(&entry->second.value);
  return *found != nullptr ? S_OK : QX_E_WRONG_TYPE;
}

// A missing tag or a wrong type leaves *out as the caller had it; GetBool, GetString and
// GetDateTime reset theirs first.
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
  constexpr ULONG kType = kPropertyTypeCodeOf<T>;
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    const HRESULT kept = MarkIfUnchanged(tag, kType, [&](const PropertySlot& stored) {
      const T* old = std::get_if<T>(&stored.value);
      return old != nullptr && SameValue(*old, value);
    });
    // Both S_OK and QX_E_WRONG_TYPE end here, so a shared table is copied only for a value that
    // really has to be written.
    if (kept != S_FALSE) return kept;
    return Store(Writable(), tag, kType, [&] { return PropertySlot(std::in_place_type<T>, value); });
  });
}

// Called at the end of CopyFrom, whose setters have marked the tags they wrote; the swap discards
// those marks for the source's own. Marks 1, 4 and 9 over values 1 and 9 become 1 and 9.
HRESULT CtqDynamicPropertyBag::ReplaceModified(Tags marks) {
  Kodex::CqxCSLock hold(lock_);
  // Only tags present now may carry a mark.
  const Values& values = Current();
  for (auto it = marks.begin(); it != marks.end();) it = values.count(*it) != 0 ? std::next(it) : marks.erase(it);
  modified_.swap(marks);
  return S_OK;
}

HRESULT CtqDynamicPropertyBag::EnumPropertyTags(ItqSysEnumPropertyTag** tags) {
  if (tags == nullptr) return E_POINTER;
  *tags = nullptr;
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    const Values& values = Current();
    // An empty bag answers S_FALSE and leaves the enumerator null, so callers must test for S_OK
    // rather than for mere success.
    if (values.empty()) return S_FALSE;
    Tags all;
    // The table is walked in ascending order, so the end is the right hint each time and no search
    // is needed.
    for (const auto& entry : values) all.insert(all.end(), entry.first);
    return MakeTagEnumerator(all, tags);
  });
}

HRESULT CtqDynamicPropertyBag::Exists(ULONG tag) {
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    return Current().count(tag) != 0 ? S_OK : S_FALSE;
  });
}

HRESULT CtqDynamicPropertyBag::GetPropertyType(ULONG tag, ULONG* type) {
  if (type == nullptr) return E_POINTER;
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    const Values& values = Current();
    const auto entry = values.find(tag);
    if (entry == values.end()) return QX_E_NOT_FOUND;
    *type = TypeOf(entry->second);
    return S_OK;
  });
}

HRESULT CtqDynamicPropertyBag::RemoveProperty(ULONG tag) {
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    // Checked before Writable, so that asking for an absent tag does not copy a shared table.
    if (Current().count(tag) == 0) return QX_E_NOT_FOUND;
    // Bags that shared the table keep their value. The mark goes last, so a failed copy leaves
    // both value and mark in place.
    Writable().values.erase(tag);
    modified_.erase(tag);
    return S_OK;
  });
}

HRESULT CtqDynamicPropertyBag::RemoveAllProperties() {
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    modified_.clear();
    // A table of the bag's own is emptied and its block kept for refilling. The values must be
    // cleared before Recycle, which would otherwise hand out memory still in use.
    if (table_ && !table_->Shared()) {
      table_->values.clear();
      table_->memory.Recycle();  // no value is left that lives in it
    } else {
      table_.reset();  // another bag goes on with it
    }
    return S_OK;
  });
}

// Any nonzero value is stored as true, so 5 reads back as 1, and writing 5 over 1 counts as
// unchanged.
HRESULT CtqDynamicPropertyBag::SetBool(ULONG tag, std::int32_t value) { return Write<bool>(tag, value != 0); }
HRESULT CtqDynamicPropertyBag::SetInt(ULONG tag, std::int32_t value) { return Write<int>(tag, value); }
HRESULT CtqDynamicPropertyBag::SetUInt(ULONG tag, ULONG value) { return Write<unsigned int>(tag, value); }
HRESULT CtqDynamicPropertyBag::SetDouble(ULONG tag, double value) { return Write<double>(tag, value); }
HRESULT CtqDynamicPropertyBag::SetGuid(ULONG tag, GUID value) { return Write<_GUID>(tag, value); }

HRESULT CtqDynamicPropertyBag::SetString(ULONG tag, const wchar_t* value) {
  return GuardedCall([&] {
    const std::size_t length = value != nullptr ? std::wcslen(value) : 0;
    // Refused before anything changes; GetString relies on this limit when it narrows the length
    // to 32 bits.
    if (!FitsHostString(length)) return E_INVALIDARG;
    Kodex::CqxCSLock hold(lock_);
    const HRESULT kept = MarkIfUnchanged(tag, kPropTypeString,
                                         [&](const PropertySlot& stored) { return SameText(stored, value, length); });
    if (kept != S_FALSE) return kept;
    // Has to come before the lookup, because the text is edited in place and must not belong to a
    // table another bag reads.
    PropertyTable& table = Writable();
    // A changed text no longer than the one it replaces goes in place, without allocating.
    const auto entry = table.values.find(tag);
    PropertyText* text = entry != table.values.end() ? std::get_if<PropertyText>(&entry->second.value) : nullptr;
    if (text != nullptr && value != nullptr && length <= text->capacity()) {
      // Marked first, since the insert can run out of memory while the assignment, staying within
      // capacity, does not allocate.
      modified_.insert(tag);
      text->assign(value, length);
      return S_OK;
    }
    return Store(table, tag, kPropTypeString, [&] {
      if (value == nullptr) return PropertySlot(std::in_place_type<NullText>);
      // The text draws on this table's memory, which is what lets Store move it into place without
      // copying.
      return PropertySlot(std::in_place_type<PropertyText>, value, length, PropertyText::allocator_type(&table.memory));
    });
  });
}

// Times are written through SetTimestamp only; GetDateTime offers a local-time view of them.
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

// The caller owns the returned string and must free it as a BSTR. A stored null text answers S_OK
// with a null pointer, so success alone does not promise a string.
HRESULT CtqDynamicPropertyBag::GetString(ULONG tag, wchar_t** value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    const Values& values = Current();
    const auto entry = values.find(tag);
    if (entry == values.end()) return QX_E_NOT_FOUND;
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
    // An all-zero timestamp is a present value meaning no time: the call succeeds and the fields
    // keep kNoTimeField.
    if (FAILED(hr) || IsUnsetTimestamp(stamp)) return hr;
    // tm counts years from 1900 and months from 0, hence the offsets below: tm_year 124 and tm_mon
    // 2 come out as 2024 and 3.
    struct tm local {};
    try {
      local = qx::util::AbsTimeToLocalTime(qx::util::AbsTime{stamp.fraction, stamp.seconds}, true);
    } catch (const qx::util::exception::Exception&) {
      return hr;  // not representable as local time: reported as "no time"
    }
    *value =
        tqSysDateTime{static_cast<std::uint32_t>(local.tm_year + 1900), static_cast<std::uint32_t>(local.tm_mon + 1),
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
    // Works on a copy of the marks, so a caller may clear or unmark tags while walking the
    // enumerator.
    return MakeTagEnumerator(modified_, tags);
  });
}

HRESULT CtqDynamicPropertyBag::GetTimestamp(ULONG tag, tqSysAttrTimestampUTC* value) {
  return Read<tqSysAttrTimestampUTC>(tag, value);
}

// Null is an error here, unlike in SetString, where it is a value; to store no time, pass a zeroed
// timestamp.
HRESULT CtqDynamicPropertyBag::SetTimestamp(ULONG tag, const tqSysAttrTimestampUTC* value) {
  if (value == nullptr) return E_POINTER;
  return Write<tqSysAttrTimestampUTC>(tag, *value);
}

HRESULT CtqDynamicPropertyBag::Lock() {
  // The hold taken here outlives the call; Unlock gives it back.
  lock_.Lock(0xFFFFFFFFu);
  // Counted while the lock is held, which also protects the counter.
  ++explicitLocks_;
  return S_OK;
}

// Must run on the thread that called Lock; another thread would wait at the first line. After one
// Lock the depth is 1: hold makes it 2, the explicit release 1, and the end of hold 0. Without a
// matching Lock the count is 0 and the answer is E_FAIL.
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
    // S_OK means a mark was removed, S_FALSE that the tag is present but had none. The optional
    // anyLeft is filled in even when the tag is not found.
    if (Current().count(tag) != 0) hr = modified_.erase(tag) != 0 ? S_OK : S_FALSE;
    if (anyLeft != nullptr) *anyLeft = modified_.empty() ? 0 : 1;
    return hr;
  });
}

HRESULT CtqDynamicPropertyBag::MarkModified(ULONG tag) {
  return GuardedCall([&] {
    Kodex::CqxCSLock hold(lock_);
    // Refusing absent tags keeps marks tied to stored values.
    if (Current().count(tag) == 0) return QX_E_NOT_FOUND;
    modified_.insert(tag);
    return S_OK;
  });
}
