// The host's property-bag collector handed to GetAllItemProperties: keeps one
// reference to every bag the plug-in adds, in order.
#pragma once

#include <mutex>
#include <vector>

#include "hostapi/ItqSysPropertyBagCollection.h"
#include "includes/hostkit/CQXComObjectRootEx.h"
#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/QXInterfaceMap.h"

namespace qxhost {

class PropertyBagCollector : public virtual CQXComObjectRootEx<CQXComMultiThreadModelNoCS>,
                             public ItqSysPropertyBagCollection {
 public:
  using InterfaceMapOwner = PropertyBagCollector;
  static hostkit::QXInterfaceMap InterfaceMap() {
    static constexpr hostkit::QXInterfaceEntry kEntries[] = {
        hostkit::QXEntry<PropertyBagCollector, ItqSysPropertyBagCollection>()};
    return hostkit::QXInterfaceMap(kEntries);
  }

  PropertyBagCollector() = default;

  HRESULT GetCount(ULONG* count) override;
  HRESULT GetItem(ULONG index, ItqSysPropertyBag4** bag) override;
  HRESULT Add(ItqSysPropertyBag4* bag) override;

  // The bags added so far, each holder with its own reference.
  std::vector<ComPtr<ItqSysPropertyBag4>> Bags();

 protected:
  virtual ~PropertyBagCollector() = default;

 private:
  std::mutex lock_;
  std::vector<ComPtr<ItqSysPropertyBag4>> bags_;
};

}  // namespace qxhost
