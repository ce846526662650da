// Host-side objects the plug-in calls back: counted, and recording what they saw.
#pragma once

#include <cstdint>
#include <vector>

#include "hostapi/ItqSysFirmwareImage.h"
#include "hostapi/ItqSysPlugPlayNotify.h"
#include "hostapi/ItqSysPropertyBagCollection.h"
#include "includes/hostkit/ComPtr.h"

namespace comtest {

// Reference counting for a fake that lives on the test's stack: the count
// starts at 1 (the test's own) and never deletes.
template <class I>
class StackCounted : public I {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != kIidOf<I>) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<I*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override { return --count_; }
  ULONG Count() const { return count_; }

 private:
  ULONG count_ = 1;
};

class FakeSink final : public StackCounted<ItqSysPlugPlayNotify> {
 public:
  HRESULT Notify(ItqSysExpert*, ULONG, ItqSysEnumStringList*) override { return S_OK; }
};

class FakeImage final : public StackCounted<ItqSysFirmwareImage> {
 public:
  HRESULT GetByteCount(ULONG* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetBytes(const std::uint8_t** bytes) override {
    *bytes = nullptr;
    return S_OK;
  }
};

class FakeCollection final : public StackCounted<ItqSysPropertyBagCollection> {
 public:
  HRESULT GetCount(ULONG* count) override {
    *count = static_cast<ULONG>(bags.size());
    return S_OK;
  }
  HRESULT GetItem(ULONG, ItqSysPropertyBag4**) override { return E_NOTIMPL; }
  // Keeps each bag with its own reference; the result must not matter to the plug-in.
  HRESULT Add(ItqSysPropertyBag4* bag) override {
    bags.push_back(ComPtr<ItqSysPropertyBag4>::Share(bag));
    return E_FAIL;
  }

  std::vector<ComPtr<ItqSysPropertyBag4>> bags;
};

}  // namespace comtest
