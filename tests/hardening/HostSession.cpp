/*
 * Drives the plug-in through its COM-style interfaces in the way a host would. Create has to
 * succeed first, because the other steps call through the pointers it fills. Begin stores the
 * token that Update hands back together with the same image, and AwaitUpdateEnd polls Status until
 * the update has left the running state. Bags from the two property calls pass through
 * BagIsConsistent, and a bad one turns a success into E_UNEXPECTED, so callers can tell it from an
 * ordinary failure.
 */
#include "tests/hardening/HostSession.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "hostapi/BStr.h"
#include "hostapi/QxEntryPoint.h"
#include "tests/support/PluginLibrary.h"

namespace hardening {
namespace {

hostapi::CreateExpertFn EntryPoint() { return qxtest::KeptEntryPoint(QX_PLUGIN_PATH); }

constexpr ULONG kRequestedTags[] = {0x01004000, 0x0102E000, 0x1C017000, 0x0104D000};

}  // namespace

HRESULT HostSession::Create() {
  ComPtr<IUnknown> object;
  const HRESULT hr = EntryPoint()(object.put());
  if (FAILED(hr)) return hr;
  // A success code without an object still fails, as there would be nothing to query below.
  if (!object) return E_POINTER;
  HRESULT query = object.As(expert_);
  if (SUCCEEDED(query)) query = object.As(diagnostic_);
  if (SUCCEEDED(query)) query = object.As(firmware_);
  return query;
}

HRESULT HostSession::EnumerateItems(std::vector<std::wstring>* names) {
  ComPtr<ItqSysEnumStringList> list;
  const HRESULT hr = expert_->EnumerateItems(list.put());
  // Without a list there is nothing to walk, so the expert's own result goes back unchanged, even
  // a success code.
  if (!list) return hr;
  wchar_t* name = nullptr;
  ULONG fetched = 0;
  HRESULT next = S_OK;
  while ((next = list->Next(1, &name, &fetched)) == S_OK && fetched == 1) {
    const hostapi::BStrHolder owned(name);
    if (names != nullptr) names->emplace_back(owned.get());
  }
  if (FAILED(next)) return next;
  ComPtr<ItqSysEnumStringList> copy;
  // The walk above left the list at its end, so it is rewound before cloning. Skip may answer
  // S_FALSE on an empty list, which FAILED lets through.
  HRESULT more = list->Reset();
  if (SUCCEEDED(more)) more = list->Clone(copy.put());
  if (SUCCEEDED(more) && !copy) more = E_UNEXPECTED;
  if (SUCCEEDED(more)) more = copy->Skip(1);
  return FAILED(more) ? more : hr;
}

HRESULT HostSession::GetItemProperties() {
  ComPtr<ItqSysPropertyBag4> bag;
  const HRESULT hr = expert_->GetItemProperties(kItemName, bag.put());
  if (SUCCEEDED(hr) && !BagIsConsistent(bag.get())) return E_UNEXPECTED;
  return hr;
}

HRESULT HostSession::GetItemPropertiesForTags() {
  ComPtr<ItqSysPropertyBag4> bag;
  const HRESULT hr = expert_->GetItemPropertiesForTags(kItemName, static_cast<ULONG>(std::size(kRequestedTags)),
                                                       kRequestedTags, 0, bag.put());
  if (SUCCEEDED(hr) && !BagIsConsistent(bag.get())) return E_UNEXPECTED;
  return hr;
}

HRESULT HostSession::SelfTest() {
  hostapi::BStrHolder result;
  return diagnostic_->SelfTest(kItemName, 1, result.put());
}

UpdateStatus HostSession::Status() const {
  UpdateStatus status;
  ULONG state = 0;
  ULONG progress = 0;
  hostapi::BStrHolder text;
  status.result = firmware_->GetFirmwareUpdateStatus(kItemName, &state, &progress, text.put());
  // The state arrives unsigned, and the cast brings back the negative codes: 0xFFFFFFFF becomes
  // -1.
  status.state = static_cast<std::int32_t>(state);
  // Assigning a null pointer to a wstring is undefined, so a missing text leaves the string empty.
  if (text.get() != nullptr) status.text = text.get();
  return status;
}

HRESULT HostSession::Begin(ULONG kind) {
  hostapi::BStrHolder token;
  const HRESULT hr = firmware_->BeginFirmwareUpdate(kItemName, 0, kind, L".bin", 0, image_.get(), token.put());
  // Replaced even when the call failed, so a later Update cannot send the token of an earlier
  // begin.
  token_ = token.get() != nullptr ? token.get() : L"";
  return hr;
}

HRESULT HostSession::Update() { return firmware_->UpdateFirmware(kItemName, token_.c_str(), 0, L"", image_.get()); }

bool HostSession::AwaitUpdateEnd(UpdateStatus& last, bool (*released)()) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    last = Status();
    // A failed status query also ends the wait with true, so callers must look at last.result. The
    // released callback is asked only once the state is no longer running.
    if (FAILED(last.result) || (last.state != kStateRunning && (released == nullptr || released()))) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
}

void HostSession::Release() {
  image_.reset();
  diagnostic_.reset();
  firmware_.reset();
  // Dropped after the other interfaces, so this is the session's last reference to the expert.
  expert_.reset();
}

bool BagIsConsistent(ItqSysPropertyBag4* bag) {
  if (bag == nullptr) return false;
  ComPtr<ItqSysEnumPropertyTag> tags;
  if (bag->EnumPropertyTags(tags.put()) != S_OK || !tags) return false;
  ULONG tag = 0;
  ULONG fetched = 0;
  while (tags->Next(1, &tag, &fetched) == S_OK && fetched == 1) {
    ULONG type = 0;
    // The reported type picks the getter below. The values are dropped, since only the result of
    // each read matters.
    if (bag->GetPropertyType(tag, &type) != S_OK) return false;
    HRESULT hr = E_FAIL;
    switch (type) {
      case kPropTypeBool: {
        std::int32_t v;
        hr = bag->GetBool(tag, &v);
        break;
      }
      case kPropTypeInt: {
        std::int32_t v;
        hr = bag->GetInt(tag, &v);
        break;
      }
      case kPropTypeUInt: {
        ULONG v;
        hr = bag->GetUInt(tag, &v);
        break;
      }
      case kPropTypeDouble: {
        double v;
        hr = bag->GetDouble(tag, &v);
        break;
      }
      case kPropTypeGuid: {
        GUID v;
        hr = bag->GetGuid(tag, &v);
        break;
      }
      case kPropTypeString: {
        hostapi::BStrHolder v;
        hr = bag->GetString(tag, v.put());
        break;
      }
      case kPropTypeTimestamp: {
        tqSysAttrTimestampUTC v;
        hr = bag->GetTimestamp(tag, &v);
        break;
      }
      default:
        // A type without a getter here cannot be checked, so it makes the bag inconsistent.
        return false;
    }
    if (hr != S_OK) return false;
  }
  // A list's count property names elements that are all there. Elements past the count
  // may remain from an earlier, longer refresh: a host reads each list up to its count.
  struct CountedList {
    ULONG countTag;
    ULONG firstList;
  };
  // Element i of a list has the tag firstList + i. A count of 3 under 0x1C00A000 therefore needs
  // 0x1C00B000, 0x1C00B001 and 0x1C00B002.
  static constexpr CountedList kLists[] = {{0x1C00A000, 0x1C00B000}, {0x01064000, 0x01065000}};
  for (const CountedList& list : kLists) {
    ULONG type = 0;
    // A bag without the count property is accepted, because it promises no elements.
    if (bag->GetPropertyType(list.countTag, &type) != S_OK) continue;
    ULONG count = 0;
    if (type == kPropTypeUInt) {
      if (bag->GetUInt(list.countTag, &count) != S_OK) return false;
    } else {
      std::int32_t signedCount = 0;
      // Negative counts are refused before the cast, which would turn -1 into a huge unsigned
      // count.
      if (bag->GetInt(list.countTag, &signedCount) != S_OK || signedCount < 0) return false;
      count = static_cast<ULONG>(signedCount);
    }
    for (ULONG i = 0; i < count; ++i) {
      // Compared with S_OK because Exists reports a missing tag as S_FALSE, which SUCCEEDED would
      // accept.
      if (bag->Exists(list.firstList + i) != S_OK) return false;
    }
  }
  return true;
}

}  // namespace hardening
