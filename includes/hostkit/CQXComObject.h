// The most-derived COM class: adds the final AddRef/Release/QueryInterface and
// destruction to a class T that lists its interfaces in T::InterfaceMap().
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "hostapi/HostTypes.h"
#include "includes/hostkit/QXInterfaceMap.h"

template <class T>
class CQXComObject final : public T {
  // Nobody may delete a COM class or keep one on the stack: only Release destroys it.
  static_assert(!std::is_destructible_v<T>, "COM classes need a protected destructor");

 public:
  template <class... Args>
  explicit CQXComObject(Args&&... args) : T(std::forward<Args>(args)...) {}

  // Allocates an object with reference count 0; the caller adds the first reference.
  template <class... Args>
  static HRESULT CreateInstance(CQXComObject** out, Args&&... args) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    try {
      *out = new CQXComObject(std::forward<Args>(args)...);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (int hr) {
      return hr < 0 ? hr : E_FAIL;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    using Owner = typename T::InterfaceMapOwner;
    return hostkit::QXInternalQueryInterface(static_cast<Owner*>(this), Owner::InterfaceMap(), iid, out);
  }

  ULONG AddRef() override { return this->InternalAddRef(); }

  ULONG Release() override {
    ULONG now = 0;
    if (!this->InternalReleaseReachesZero(now)) return now;
    this->BeginDestruction();
    delete this;
    return 0;
  }

 private:
  ~CQXComObject() override = default;
};
