// One boot's process of the simulated controller, for the reboot tests: in a
// private mount namespace whose kernel boot id is the file argv[1], it loads the
// driver through the plug-in's binding and then
//   write VERSION  writes an image and then the version, as the update thread does;
//   set VERSION    writes the version alone;
//   read           prints the firmware version the controller reports.
// Prints "skip: why" when the namespace cannot be made, "error CODE" when a call fails.
#include <cstdio>
#include <string>

#include "includes/cCntDrvWrapper_ex.h"
#include "status/QxErrException.h"
#include "tests/support/PrivateMounts.h"

namespace {

using nQxControllerSysApiExpert_16_2::nQxCntDrvWrapper::cCntDrvWrapper_ex;

constexpr std::uint32_t kFirmwareVersion = 0x10000400;
constexpr char kImage[] = "QXFW simulated image";

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 2 ? argv[2] : "";
  const bool read = argc == 3 && command == "read";
  if (!read && !(argc == 4 && (command == "write" || command == "set"))) return 2;
  std::string problem = qxtest::EnterPrivateMountNamespace();
  if (problem.empty()) problem = qxtest::BindBootId(argv[1]);
  if (!problem.empty()) {
    std::printf("skip: %s\n", problem.c_str());
    return 0;
  }
  try {
    cCntDrvWrapper_ex driver;
    driver.openController();
    if (read) {
      std::string version;
      driver.getAttributeUTF8(kFirmwareVersion, version);
      std::printf("%s\n", version.c_str());
      return 0;
    }
    if (command == "write") driver.updateFirmware2(kImage, sizeof kImage - 1, 0);
    driver.setAttributeUTF8(kFirmwareVersion, argv[3]);
    std::printf("written\n");
  } catch (const qxerr::Exception& e) {
    std::printf("error %d\n", e.Code());
    return 1;
  }
  return 0;
}
