// Generic enumerator over a shared, immutable snapshot. The snapshot is held by
// shared ownership so that it lives until the last enumerator using it (the first
// one or any clone) is released.
//
// Copy policy: static HRESULT copy(T* out, const Collection::value_type& in);
//              static void destroy(T* p);   // undoes one successful copy
#pragma once

#include <memory>
#include <new>

#include "hostapi/HostTypes.h"
#include "includes/hostkit/CQXComObject.h"
#include "includes/hostkit/CQXComObjectRootEx.h"
#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/QXInterfaceMap.h"

// Walks the snapshot with one iterator and takes no lock. position_ points into collection_, so
// the two have to be set together.
template <class Base, const IID* piid, class T, class Copy, class Collection>
class IQXEnumOnSTLImpl : public Base {
 public:
  using Snapshot = std::shared_ptr<const Collection>;

  // A null snapshot is accepted here; Next and Reset then return E_FAIL.
  HRESULT Init(IUnknown* owner, Snapshot collection) {
    owner_ = ComPtr<IUnknown>::Share(owner);
    collection_ = std::move(collection);
    if (collection_) position_ = collection_->begin();
    return S_OK;
  }

  HRESULT Next(ULONG count, T* items, ULONG* fetched) override {
    // Without `fetched` a caller can ask for one item only, where S_OK or S_FALSE alone tells
    // whether it was delivered.
    if (items == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
    if (!collection_) return E_FAIL;
    ULONG copied = 0;
    while (copied < count && position_ != collection_->end()) {
      const HRESULT hr = Copy::copy(&items[copied], *position_);
      if (FAILED(hr)) {
        // The caller receives all or nothing on failure: if the third copy fails, items 0 and 1
        // are destroyed and position_ stays on the third element.
        for (ULONG i = 0; i < copied; ++i) Copy::destroy(&items[i]);
        if (fetched != nullptr) *fetched = 0;
        return hr;
      }
      ++position_;
      ++copied;
    }
    if (fetched != nullptr) *fetched = copied;
    // With five elements, Next(3) returns S_OK, and a second Next(3) delivers two and returns
    // S_FALSE.
    return copied == count ? S_OK : S_FALSE;
  }

  HRESULT Skip(ULONG count) override {
    if (count == 0) return S_OK;
    if (!collection_ || position_ == collection_->end()) return S_FALSE;
    // Landing exactly on the end still succeeds: with two elements left, Skip(2) gives S_OK, while
    // Skip(3) stops at the end with S_FALSE.
    for (ULONG i = 0; i < count; ++i) {
      if (position_ == collection_->end()) return S_FALSE;
      ++position_;
    }
    return S_OK;
  }

  HRESULT Reset() override {
    if (!collection_) return E_FAIL;
    position_ = collection_->begin();
    return S_OK;
  }

 protected:
  ComPtr<IUnknown> owner_;
  Snapshot collection_;
  typename Collection::const_iterator position_{};
};

template <class Base, const IID* piid, class T, class Copy, class Collection, class ThreadModel>
class CQXComEnumOnSTL : public IQXEnumOnSTLImpl<Base, piid, T, Copy, Collection>,
                        public virtual CQXComObjectRootEx<ThreadModel> {
 public:
  using InterfaceMapOwner = CQXComEnumOnSTL;
  static hostkit::QXInterfaceMap InterfaceMap() {
    static constexpr hostkit::QXInterfaceEntry kEntries[] = {
        {piid, &hostkit::QXCastTo<CQXComEnumOnSTL, Base>, nullptr, 0},
    };
    return hostkit::QXInterfaceMap(kEntries);
  }

  // The clone continues from the current position. Copying the iterator works because both
  // enumerators share the same collection.
  HRESULT Clone(Base** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = nullptr;
    CQXComObject<CQXComEnumOnSTL>* raw = nullptr;
    const HRESULT created = CQXComObject<CQXComEnumOnSTL>::CreateInstance(&raw);
    if (FAILED(created)) return created;
    // Held from here on, so a failing QueryInterface destroys the new object.
    raw->AddRef();
    ComPtr<CQXComObject<CQXComEnumOnSTL>> clone = ComPtr<CQXComObject<CQXComEnumOnSTL>>::Adopt(raw);
    clone->owner_ = this->owner_;
    clone->collection_ = this->collection_;
    clone->position_ = this->position_;
    // QueryInterface adds the caller's reference, raising the count from 1 to 2; the local ComPtr
    // then drops its own, leaving the caller as sole owner.
    return clone->QueryInterface(*piid, reinterpret_cast<void**>(copy));
  }

 protected:
  CQXComEnumOnSTL() = default;
  virtual ~CQXComEnumOnSTL() = default;
};
