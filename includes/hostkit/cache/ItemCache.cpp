/*
 * Keeps a map of item handles that changes only inside Refresh. The queueing methods just append
 * names to three pending lists under their own lock, so they need not wait while a refresh is busy
 * in the factory under the cache lock. Refresh takes the lists over and applies removals, then
 * invalidations, then additions. The readers see the map as the last refresh left it, so a caller
 * that wants queued changes included must call Refresh first.
 */
#include "includes/hostkit/cache/ItemCache.h"

#include <utility>

#include "includes/hostkit/HResultExceptions.h"

namespace hostkit {

namespace {
// Not an item event: rejected outright rather than ignored like unknown codes.
constexpr std::uint32_t kReservedEvent = 4;
}  // namespace

ItemCache::ItemCache(ItemFactory* factory) : factory_(factory) {}

ItemCache::~ItemCache() = default;

void ItemCache::Refresh() {
  Kodex::CqxCSLock cacheHold(cacheLock_);

  std::vector<std::string> added;
  std::vector<std::string> changed;
  std::vector<std::string> removed;
  bool wasInitialised = false;
  {
    // Swapping keeps this lock short; names queued after it is released wait for the next refresh.
    Kodex::CqxCSLock pendingHold(pendingLock_);
    added.swap(added_);
    changed.swap(changed_);
    removed.swap(removed_);
    wasInitialised = std::exchange(initialised_, true);
  }

  // Discovery finds everything present, so events queued before it are moot.
  if (!wasInitialised) {
    added = factory_->DiscoverItemNames();
    changed.clear();
    removed.clear();
  }

  // Removals go before additions so that a name in both lists gets a new item: with A held,
  // removed {A} and added {A} erase the old handle, and the factory is then asked for another.
  for (const std::string& name : removed) items_.erase(name);

  for (const std::string& name : changed) {
    const auto found = items_.find(name);
    // A change for a name not held is dropped; items created further down are not invalidated by
    // it.
    if (found != items_.end()) found->second->Invalidate();
  }

  if (added.empty()) return;
  // The factory's list owns one reference per handle; whatever is not kept in the
  // map (a name already present) is released with the list.
  const std::vector<ItemHandlePtr> created = factory_->CreateItems(added);
  for (const ItemHandlePtr& handle : created) {
    if (!handle) continue;
    // The key comes from the item itself, because the factory may return fewer handles than names
    // and positions need not match.
    std::string key = handle->GetName();
    items_.try_emplace(std::move(key), handle);
  }
}

void ItemCache::GetItemNames(std::vector<std::string>& names) {
  Kodex::CqxCSLock hold(cacheLock_);
  names.reserve(names.size() + items_.size());
  for (const auto& entry : items_) names.push_back(entry.first);
}

bool ItemCache::IsEmpty() {
  Kodex::CqxCSLock hold(cacheLock_);
  return items_.empty();
}

ItemHandlePtr ItemCache::GetItem(const std::string& name) {
  Kodex::CqxCSLock hold(cacheLock_);
  const auto found = items_.find(name);
  if (found == items_.end()) QX_THROW(ItemNotExistException);
  // The copy adds a reference, so the item outlives a later erase from the map.
  return found->second;
}

bool ItemCache::Contains(const std::string& name) {
  Kodex::CqxCSLock hold(cacheLock_);
  return items_.find(name) != items_.end();
}

std::vector<ItemHandlePtr> ItemCache::GetItems() {
  Kodex::CqxCSLock hold(cacheLock_);
  // Copied handles let the caller walk the items without the lock while another thread refreshes.
  std::vector<ItemHandlePtr> handles;
  handles.reserve(items_.size());
  for (const auto& entry : items_) handles.push_back(entry.second);
  return handles;
}

void ItemCache::Append(std::vector<std::string>& to, const std::vector<std::string>& names) {
  to.insert(to.end(), names.begin(), names.end());
}

void ItemCache::QueueAdded(const std::vector<std::string>& names) {
  Kodex::CqxCSLock hold(pendingLock_);
  Append(added_, names);
}

void ItemCache::QueueAdded(const std::string& name) {
  Kodex::CqxCSLock hold(pendingLock_);
  added_.push_back(name);
}

void ItemCache::QueueChanged(const std::vector<std::string>& names) {
  Kodex::CqxCSLock hold(pendingLock_);
  Append(changed_, names);
}

void ItemCache::QueueChanged(const std::string& name) {
  Kodex::CqxCSLock hold(pendingLock_);
  changed_.push_back(name);
}

void ItemCache::QueueRemoved(const std::vector<std::string>& names) {
  Kodex::CqxCSLock hold(pendingLock_);
  Append(removed_, names);
}

void ItemCache::QueueRemoved(const std::string& name) {
  Kodex::CqxCSLock hold(pendingLock_);
  removed_.push_back(name);
}

void ItemCache::QueueEvent(std::uint32_t event, const std::string& name) {
  switch (event) {
    case kItemsAdded:
      QueueAdded(name);
      break;
    case kItemsRemoved:
      QueueRemoved(name);
      break;
    case kItemsChanged:
      QueueChanged(name);
      break;
    case kReservedEvent:
      QX_THROW(UnexpectedException);
    default:
      break;
  }
}

// A batch is appended under one hold of the pending lock, so a refresh takes all of its names or
// none.
void ItemCache::QueueEvent(std::uint32_t event, const std::vector<std::string>& names) {
  switch (event) {
    case kItemsAdded:
      QueueAdded(names);
      break;
    case kItemsRemoved:
      QueueRemoved(names);
      break;
    case kItemsChanged:
      QueueChanged(names);
      break;
    case kReservedEvent:
      QX_THROW(UnexpectedException);
    default:
      break;
  }
}

}  // namespace hostkit
