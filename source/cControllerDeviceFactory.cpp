/*
 * Presents the controller in two steps, each with its own driver connection. Discovery only tests
 * that a connection opens and yields one fixed name, turning any failure into an empty list.
 * Creation opens a connection that the item keeps, and lets failures reach the caller.
 */
#include "source/cControllerDeviceFactory.h"

#include <boost/make_shared.hpp>
#include <cstdint>
#include <memory>

#include "includes/cCntDrvWrapper_ex.h"
#include "includes/qxcntdrv/CntDrvApi.h"
#include "source/ControllerAttributes.h"
#include "source/cControllerDevice.h"
#include "status/QxErrException.h"
#include "status/StatusNames.h"

namespace nQxControllerSysApiExpert_16_2 {
namespace {

constexpr std::int32_t kStatusTooManyNames = qxcntdrv::kGeneralFailure;
constexpr std::int32_t kStatusUnsupportedKind = qxcntdrv::kNotSupported;
constexpr std::uint32_t kFirstKind = 1;
constexpr std::uint32_t kLastKind = 4;

}  // namespace

std::vector<std::string> cControllerDeviceFactory::DiscoverItemNames() {
  std::vector<std::string> names;
  try {
    // A short-lived connection: closed again when the wrapper goes.
    nQxCntDrvWrapper::cCntDrvWrapper_ex driver;
    driver.openController();
    names.push_back(kItemName);
  } catch (...) {
    // Whatever went wrong, there is simply nothing to present.
  }
  return names;
}

std::vector<hostkit::ItemHandlePtr> cControllerDeviceFactory::CreateItems(const std::vector<std::string>& names) {
  std::vector<hostkit::ItemHandlePtr> items;
  if (names.empty()) return items;
  // Checked before the driver is opened, so a surplus name costs no connection.
  if (names.size() > 1) QX_THROW_STATUS(kStatusTooManyNames, qxstatus::kDriverStatus7Name);

  // Shared with the item, which keeps the connection alive; if a later step throws, the last
  // reference goes here.
  const auto driver = boost::make_shared<nQxCntDrvWrapper::cCntDrvWrapper_ex>();
  driver->openController();
  std::uint32_t kind = 0;
  driver->getAttributeU32(attribute::kControllerKind, kind);
  // Kinds 1 to 4 pass; 0, the starting value, and 5 both raise.
  if (kind < kFirstKind || kind > kLastKind) QX_THROW_STATUS(kStatusUnsupportedKind, qxstatus::kDriverStatus4Name);

  items.push_back(hostkit::ItemHandlePtr::Make(std::make_unique<cControllerDevice>(driver, names.front())));
  return items;
}

}  // namespace nQxControllerSysApiExpert_16_2
