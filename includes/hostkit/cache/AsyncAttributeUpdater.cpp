#include "includes/hostkit/cache/AsyncAttributeUpdater.h"

#include <utility>

#include "includes/hostkit/cache/ItemCacheInterface.h"

namespace hostkit {

AsyncAttributeUpdater::AsyncAttributeUpdater(NotificationHandler* notifier, ItemHandlePtr item,
                                             std::vector<std::uint32_t> tags)
    : notifier_(notifier), item_(std::move(item)), tags_(std::move(tags)) {}

void AsyncAttributeUpdater::operator()() {
  // The listener re-reads the item after the notice, so it is sent in any case.
  static_cast<void>(item_->UpdateAttributes(tags_));
  notifier_->Notify(kItemsChanged, item_->GetName());
}

}  // namespace hostkit
