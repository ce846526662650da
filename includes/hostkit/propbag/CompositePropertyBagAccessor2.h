// Two accessors over one bag: both derive virtually from PropertyBagHandle, so
// the composite builds the single shared handle itself.
#pragma once

#include <utility>

#include "includes/hostkit/propbag/PropertyBagHandle.h"

namespace hostkit {

template <class First, class Second>
class CompositePropertyBagAccessor2 : public First, public Second {
 public:
  explicit CompositePropertyBagAccessor2(ComPtr<ItqSysPropertyBag4> bag) : PropertyBagHandle(std::move(bag)) {}
};

}  // namespace hostkit
