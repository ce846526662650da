/*
 * Keeps the bags in a vector behind one mutex, so a plug-in may add from several threads while the
 * host reads. A bag that leaves, singly or in the list, carries a reference of its own.
 */
#include "tools/qxhost/session/PropertyBagCollector.h"

#include <new>

namespace qxhost {

HRESULT PropertyBagCollector::GetCount(ULONG* count) {
  if (count == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  *count = static_cast<ULONG>(bags_.size());
  return S_OK;
}

HRESULT PropertyBagCollector::GetItem(ULONG index, ItqSysPropertyBag4** bag) {
  if (bag == nullptr) return E_POINTER;
  *bag = nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  // With two bags, index 2 is refused here, and `*bag` is already null.
  if (index >= bags_.size()) return E_INVALIDARG;
  *bag = ComPtr<ItqSysPropertyBag4>(bags_[index]).detach();
  return S_OK;
}

HRESULT PropertyBagCollector::Add(ItqSysPropertyBag4* bag) {
  if (bag == nullptr) return E_POINTER;
  try {
    std::lock_guard<std::mutex> hold(lock_);
    bags_.push_back(ComPtr<ItqSysPropertyBag4>::Share(bag));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

std::vector<ComPtr<ItqSysPropertyBag4>> PropertyBagCollector::Bags() {
  std::lock_guard<std::mutex> hold(lock_);
  return bags_;
}

}  // namespace qxhost
