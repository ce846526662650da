// Finds out whether the controller answers and creates its item.
#pragma once

#include <string>
#include <vector>

#include "includes/hostkit/cache/ItemFactory.h"

namespace nQxControllerSysApiExpert_16_2 {

class cControllerDeviceFactory : public hostkit::ItemFactory {
 public:
  // The one item this plug-in presents.
  static constexpr const char* kItemName = "275aa763-ed7c-4e55-8df9-89dab3868dd6";

  // The item name when the driver loads and the controller opens; otherwise
  // nothing. Never raises.
  std::vector<std::string> DiscoverItemNames() override;
  // One item for the first name, on a connection it keeps. Raises -26937 for
  // more than one name, -26934 for a controller kind outside 1 to 4, and the
  // driver's exception when the controller cannot be reached.
  std::vector<hostkit::ItemHandlePtr> CreateItems(const std::vector<std::string>& names) override;
};

}  // namespace nQxControllerSysApiExpert_16_2
