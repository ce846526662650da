/*
 * Serves requests for named items through a cache it does not own. Each request refreshes the
 * cache first, so queued changes are applied before the lookup and a name that has gone raises.
 * The item is then called through a counted handle, after the cache call has returned. Property
 * reads bring the item up to date before taking a bag; a read by tags may instead leave the
 * deferred ones to the queue and raise.
 */
#include "includes/hostkit/cache/ItemCacheExpert.h"

#include <memory>
#include <utility>

#include "includes/hostkit/FunctorTask.h"
#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/TaskPtr.h"
#include "includes/hostkit/cache/AsyncAttributeUpdater.h"

namespace hostkit {
namespace {

constexpr std::uint32_t kAttributeDeferred = 2;

}  // namespace

ItemCacheExpert::ItemCacheExpert(ItemCacheInterface* cache, NotificationHandler* notifier, AutoTaskQueue* queue)
    : cache_(cache), notifier_(notifier), queue_(queue) {}

ItemHandlePtr ItemCacheExpert::FindItem(const std::string& item) {
  cache_->Refresh();
  return cache_->GetItem(item);
}

ComPtr<ItqSysPropertyBag4> ItemCacheExpert::FreshBag(Item& item) {
  item.UpdateProperties();
  // GetPropertyBag hands over a reference the caller owns, so it is adopted; sharing it would add
  // a second one and leak the bag.
  return ComPtr<ItqSysPropertyBag4>::Adopt(item.GetPropertyBag());
}

void ItemCacheExpert::GetItemNames(std::vector<std::string>& names) {
  cache_->Refresh();
  cache_->GetItemNames(names);
}

void ItemCacheExpert::GetAllItemProperties(std::vector<ComPtr<ItqSysPropertyBag4>>& bags) {
  cache_->Refresh();
  const std::vector<ItemHandlePtr> items = cache_->GetItems();
  for (const ItemHandlePtr& handle : items) bags.push_back(FreshBag(*handle.item()));
}

ComPtr<ItqSysPropertyBag4> ItemCacheExpert::GetItemProperties(const std::string& item) {
  const ItemHandlePtr handle = FindItem(item);
  return FreshBag(*handle.item());
}

ComPtr<ItqSysPropertyBag4> ItemCacheExpert::GetItemPropertiesForTags(const std::string& item,
                                                                     const std::vector<std::uint32_t>& tags,
                                                                     bool background) {
  ItemHandlePtr handle = FindItem(item);
  Item& target = *handle.item();
  // Cached values are marked stale before the update, and the tag states are read only after both
  // steps.
  target.Invalidate();
  target.UpdateProperties();

  std::vector<std::uint32_t> pending;
  for (const std::uint32_t tag : tags) {
    // Only deferred tags are kept: for tags {1, 5, 9} with states 1, 2 and 0, pending is {5}.
    // Unpublished tags are skipped without an error.
    if (target.GetAttributeState(tag) == kAttributeDeferred) pending.push_back(tag);
  }
  if (pending.empty()) return ComPtr<ItqSysPropertyBag4>::Adopt(target.GetPropertyBag());

  if (!background) {
    // Unlike the background path, this one notifies only when a value changed.
    if (target.UpdateAttributes(pending)) notifier_->Notify(kItemsChanged, target.GetName());
    return ComPtr<ItqSysPropertyBag4>::Adopt(target.GetPropertyBag());
  }

  {
    // The task keeps its own reference to the item; the queue posts a clone, so the
    // original is deleted here unless the queue took it.
    TaskPtr task(std::make_unique<FunctorTask<AsyncAttributeUpdater>>(
        AsyncAttributeUpdater(notifier_, handle, std::move(pending))));
    queue_->Post(task);
  }
  handle.reset();
  QX_THROW(RefreshPendingException);
}

void ItemCacheExpert::SelfTest(const std::string& item, std::uint32_t mode, std::string& result) {
  // The temporary handle lives until the call returns, and keeps the item alive with it.
  FindItem(item)->SelfTest(mode, result);
}

std::string ItemCacheExpert::BeginFirmwareUpdate(const std::string& item, bool flag, std::uint32_t kind,
                                                 const std::string& fileType, std::uint32_t value, IUnknown* image) {
  return FindItem(item)->BeginFirmwareUpdate(flag, kind, fileType, value, image);
}

void ItemCacheExpert::UpdateFirmware(const std::string& item, const std::string& token, bool flag,
                                     const std::string& path, IUnknown* image, bool& skipped) {
  // Runs after the lookup has returned, so a long update does not hold up other users of the
  // cache.
  FindItem(item)->UpdateFirmware(token, flag, path, image, skipped);
}

void ItemCacheExpert::GetFirmwareUpdateStatus(const std::string& item, std::uint32_t& state, std::uint32_t& progress,
                                              std::string& text) {
  FindItem(item)->GetFirmwareUpdateStatus(state, progress, text);
}

}  // namespace hostkit
