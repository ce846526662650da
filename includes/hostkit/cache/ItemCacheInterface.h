// The item cache as the expert sees it. Never deleted through this interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "includes/hostkit/cache/ItemHandle.h"

namespace hostkit {

// Event codes shared with the notification handlers.
enum ItemEvent : std::uint32_t { kItemsAdded = 1, kItemsRemoved = 2, kItemsChanged = 3 };

class ItemCacheInterface {
 public:
  virtual void Refresh() = 0;
  // Appends every name in map order; existing elements stay.
  virtual void GetItemNames(std::vector<std::string>& names) = 0;
  virtual bool IsEmpty() = 0;
  // Raises ItemNotExistException for a name the cache does not hold.
  virtual ItemHandlePtr GetItem(const std::string& name) = 0;
  virtual bool Contains(const std::string& name) = 0;
  virtual std::vector<ItemHandlePtr> GetItems() = 0;
  virtual void QueueAdded(const std::vector<std::string>& names) = 0;
  virtual void QueueAdded(const std::string& name) = 0;
  virtual void QueueChanged(const std::vector<std::string>& names) = 0;
  virtual void QueueChanged(const std::string& name) = 0;
  virtual void QueueRemoved(const std::vector<std::string>& names) = 0;
  virtual void QueueRemoved(const std::string& name) = 0;
  // 1 added, 2 removed, 3 changed; 4 raises UnexpectedException; other values do nothing.
  virtual void QueueEvent(std::uint32_t event, const std::string& name) = 0;
  virtual void QueueEvent(std::uint32_t event, const std::vector<std::string>& names) = 0;

 protected:
  ItemCacheInterface() = default;
  ~ItemCacheInterface() = default;
  ItemCacheInterface(const ItemCacheInterface&) = default;
  ItemCacheInterface& operator=(const ItemCacheInterface&) = default;
};

}  // namespace hostkit
