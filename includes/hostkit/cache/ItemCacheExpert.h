// The item-directed operations of an expert built on an item cache: refresh the
// cache, look the item up, call it. Any expert can route its item requests here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/IUnknown.h"
#include "hostapi/ItqSysPropertyBag.h"
#include "includes/hostkit/AutoTaskQueue.h"
#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/NotificationHandler.h"
#include "includes/hostkit/TaskQueue.h"
#include "includes/hostkit/cache/ItemCacheInterface.h"
#include "includes/hostkit/cache/ItemHandle.h"

namespace hostkit {

class ItemCacheExpert {
 public:
  // None is owned; `queue` is where deferred work goes and also the queue the expert
  // owns, so both queue members name it.
  ItemCacheExpert(ItemCacheInterface* cache, NotificationHandler* notifier, AutoTaskQueue* queue);

  ItemCacheExpert(const ItemCacheExpert&) = delete;
  ItemCacheExpert& operator=(const ItemCacheExpert&) = delete;

  // Appends every item name in byte order.
  void GetItemNames(std::vector<std::string>& names);
  // Appends one fresh bag per item, in name order.
  void GetAllItemProperties(std::vector<ComPtr<ItqSysPropertyBag4>>& bags);
  ComPtr<ItqSysPropertyBag4> GetItemProperties(const std::string& item);
  // Brings deferred tags up to date in this thread, or with `background` posts the
  // refresh and raises RefreshPendingException: the values come after the change notice.
  ComPtr<ItqSysPropertyBag4> GetItemPropertiesForTags(const std::string& item, const std::vector<std::uint32_t>& tags,
                                                      bool background);
  void SelfTest(const std::string& item, std::uint32_t mode, std::string& result);
  std::string BeginFirmwareUpdate(const std::string& item, bool flag, std::uint32_t kind, const std::string& fileType,
                                  std::uint32_t value, IUnknown* image);
  void UpdateFirmware(const std::string& item, const std::string& token, bool flag, const std::string& path,
                      IUnknown* image, bool& skipped);
  void GetFirmwareUpdateStatus(const std::string& item, std::uint32_t& state, std::uint32_t& progress,
                               std::string& text);

 private:
  // Refreshes the cache and returns the named item; ItemNotExistException when absent.
  // The handle keeps the item alive even if a refresh drops it meanwhile.
  ItemHandlePtr FindItem(const std::string& item);
  static ComPtr<ItqSysPropertyBag4> FreshBag(Item& item);

  ItemCacheInterface* cache_;
  NotificationHandler* notifier_;
  TaskQueue* queue_;
};

}  // namespace hostkit
