// Items keyed by name, discovered through a factory at the first refresh; changes
// queued from any thread are applied at the next refresh.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "includes/hostkit/cache/ItemCacheInterface.h"
#include "includes/hostkit/cache/ItemFactory.h"
#include "includes/hostkit/cache/ItemHandle.h"
#include "qx/util/CqxCS.h"

namespace hostkit {

class ItemCache : public ItemCacheInterface {
 public:
  // `factory` is not owned; nothing is discovered until the first Refresh.
  explicit ItemCache(ItemFactory* factory);
  ~ItemCache();

  ItemCache(const ItemCache&) = delete;
  ItemCache& operator=(const ItemCache&) = delete;

  void Refresh() override;
  void GetItemNames(std::vector<std::string>& names) override;
  bool IsEmpty() override;
  ItemHandlePtr GetItem(const std::string& name) override;
  bool Contains(const std::string& name) override;
  std::vector<ItemHandlePtr> GetItems() override;
  void QueueAdded(const std::vector<std::string>& names) override;
  void QueueAdded(const std::string& name) override;
  void QueueChanged(const std::vector<std::string>& names) override;
  void QueueChanged(const std::string& name) override;
  void QueueRemoved(const std::vector<std::string>& names) override;
  void QueueRemoved(const std::string& name) override;
  void QueueEvent(std::uint32_t event, const std::string& name) override;
  void QueueEvent(std::uint32_t event, const std::vector<std::string>& names) override;

 private:
  static void Append(std::vector<std::string>& to, const std::vector<std::string>& names);

  // Lock order: cacheLock_ before pendingLock_.
  ItemFactory* factory_;
  Kodex::CqxCS cacheLock_;
  std::map<std::string, ItemHandlePtr> items_;  // guarded by cacheLock_
  Kodex::CqxCS pendingLock_;
  bool initialised_ = false;  // guarded by pendingLock_ (written only inside Refresh)
  std::vector<std::string> added_;
  std::vector<std::string> changed_;
  std::vector<std::string> removed_;
};

}  // namespace hostkit
