// A bag of the tests' own that answers only ItqSysPropertyBag, as an older host bag
// would: it keeps its values in a real bag and can be told to fail.
#pragma once

#include <atomic>

#include "tests/propertybag/BagTestSupport.h"

namespace bagtest {

// Forwards the basic interface to a real bag held in inner, after checking whether the test asked
// for this call to fail. Tests fill inner directly, so set-up can use setters this interface
// lacks, such as SetTimestamp, and then pass the wrapper to CopyFrom as the source. The switches
// are plain fields, to be set before the bag is read.
class ForeignPropertyBag final : public ItqSysPropertyBag {
 public:
  // Serves as "no tag" for the switches below, so a test must not store a property under it: with
  // the default settings its getters and its type query would fail.
  static constexpr ULONG kNoTag = 0xFFFFFFFFu;

  static ComPtr<ForeignPropertyBag> Make() { return ComPtr<ForeignPropertyBag>::Adopt(new ForeignPropertyBag); }

  ComPtr<ItqSysPropertyBag4> inner = NewBag();
  ULONG failReadOf = kNoTag;  // every getter of this tag fails with failWith
  ULONG failTypeOf = kNoTag;  // GetPropertyType of this tag fails with failWith
  ULONG oddTypeOf = kNoTag;   // GetPropertyType of this tag reports code 9
  HRESULT failWith = hostapi::Hr(0x80070005);
  HRESULT enumResult = S_OK;  // a failure here replaces EnumPropertyTags
  int dateTimeReads = 0;
  bool askedForBag2 = false;

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The request is noted although it is refused just below, so a test can tell that the copier
    // tried the newer interface first.
    if (iid == IID_ItqSysPropertyBag2) askedForBag2 = true;
    if (iid != IID_IUnknown && iid != IID_ItqSysPropertyBag) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<ItqSysPropertyBag*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG now = --refs_;
    if (now == 0) delete this;
    return now;
  }

  HRESULT EnumPropertyTags(ItqSysEnumPropertyTag** tags) override {
    // The early return leaves the caller's tags pointer untouched, so nothing is handed out that
    // would need a release.
    return FAILED(enumResult) ? enumResult : inner->EnumPropertyTags(tags);
  }
  HRESULT Exists(ULONG tag) override { return inner->Exists(tag); }
  HRESULT GetPropertyType(ULONG tag, ULONG* type) override {
    if (tag == failTypeOf) return failWith;
    if (tag == oddTypeOf) {
      *type = 9;
      return S_OK;
    }
    return inner->GetPropertyType(tag, type);
  }
  HRESULT RemoveProperty(ULONG tag) override { return inner->RemoveProperty(tag); }
  HRESULT RemoveAllProperties() override { return inner->RemoveAllProperties(); }
  HRESULT SetBool(ULONG tag, std::int32_t v) override { return inner->SetBool(tag, v); }
  HRESULT SetInt(ULONG tag, std::int32_t v) override { return inner->SetInt(tag, v); }
  HRESULT SetUInt(ULONG tag, ULONG v) override { return inner->SetUInt(tag, v); }
  HRESULT SetDouble(ULONG tag, double v) override { return inner->SetDouble(tag, v); }
  HRESULT SetGuid(ULONG tag, GUID v) override { return inner->SetGuid(tag, v); }
  HRESULT SetString(ULONG tag, const wchar_t* v) override { return inner->SetString(tag, v); }
  HRESULT SetDateTime(ULONG tag, const tqSysDateTime* v) override { return inner->SetDateTime(tag, v); }
  HRESULT GetBool(ULONG tag, std::int32_t* v) override { return Read(tag) ? inner->GetBool(tag, v) : failWith; }
  HRESULT GetInt(ULONG tag, std::int32_t* v) override { return Read(tag) ? inner->GetInt(tag, v) : failWith; }
  HRESULT GetUInt(ULONG tag, ULONG* v) override { return Read(tag) ? inner->GetUInt(tag, v) : failWith; }
  HRESULT GetDouble(ULONG tag, double* v) override { return Read(tag) ? inner->GetDouble(tag, v) : failWith; }
  HRESULT GetGuid(ULONG tag, GUID* v) override { return Read(tag) ? inner->GetGuid(tag, v) : failWith; }
  HRESULT GetString(ULONG tag, wchar_t** v) override { return Read(tag) ? inner->GetString(tag, v) : failWith; }
  HRESULT GetDateTime(ULONG tag, tqSysDateTime* v) override {
    // Counted before the failure check, so a read that is told to fail counts too.
    ++dateTimeReads;
    return Read(tag) ? inner->GetDateTime(tag, v) : failWith;
  }

 private:
  ForeignPropertyBag() = default;
  ~ForeignPropertyBag() = default;
  bool Read(ULONG tag) const { return tag != failReadOf; }

  // Starts at one because Make adopts the new object without an AddRef; starting at zero would
  // make the first Release wrap round and never delete.
  std::atomic<ULONG> refs_{1};
};

}  // namespace bagtest
