// Background refresh of an item's deferred attributes, announced as a change.
#pragma once

#include <cstdint>
#include <vector>

#include "includes/hostkit/NotificationHandler.h"
#include "includes/hostkit/cache/ItemHandle.h"

namespace hostkit {

class AsyncAttributeUpdater {
 public:
  // `notifier` is not owned; the updater keeps its own reference to the item.
  AsyncAttributeUpdater(NotificationHandler* notifier, ItemHandlePtr item, std::vector<std::uint32_t> tags);

  // Refreshes the tags, then notifies event 3 for the item whether or not a value changed.
  void operator()();

 private:
  NotificationHandler* notifier_;
  ItemHandlePtr item_;
  std::vector<std::uint32_t> tags_;
};

}  // namespace hostkit
