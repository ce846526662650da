// Discovers and creates the items a cache holds.
#pragma once

#include <string>
#include <vector>

#include "includes/hostkit/cache/ItemHandle.h"

namespace hostkit {

class ItemFactory {
 public:
  virtual ~ItemFactory() = default;

  // Names of the items present now; called once per cache, under its lock. May raise.
  virtual std::vector<std::string> DiscoverItemNames() = 0;
  // One handle per item the factory can create for `names` (possibly fewer); called
  // under the cache lock. May raise.
  virtual std::vector<ItemHandlePtr> CreateItems(const std::vector<std::string>& names) = 0;

 protected:
  ItemFactory() = default;
  ItemFactory(const ItemFactory&) = default;
  ItemFactory& operator=(const ItemFactory&) = default;
};

}  // namespace hostkit
