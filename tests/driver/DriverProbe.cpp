// Binds the controller driver in a fresh process and reports on standard output:
//   line 1: the status code, line 2: the payload ("" when none),
//   line 3: "mapped" or "unmapped" (whether the driver is still in memory).
// "wrapper" mode constructs the wrapper, "dynlib" mode the bare binding, "unwinding"
// mode a wrapper built while another exception unwinds (so its failure cannot be raised)
// and then used.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "includes/cCntDrvDynLib.h"
#include "includes/cCntDrvWrapper_ex.h"
#include "status/QxErrException.h"

namespace {

using nQxControllerSysApiExpert_16_2::nQxCntDrvWrapper::cCntDrvDynLib;
using nQxControllerSysApiExpert_16_2::nQxCntDrvWrapper::cCntDrvWrapper_ex;

bool DriverMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libqxcntdrv.so") != std::string::npos) return true;
  }
  return false;
}

void Report(std::int32_t code, const char* payload, bool mapped) {
  std::printf("%d\n%s\n%s\n", code, payload != nullptr ? payload : "", mapped ? "mapped" : "unmapped");
}

// Uses a wrapper from a destructor that runs during stack unwinding.
struct UseWrapperWhileUnwinding {
  ~UseWrapperWhileUnwinding() {
    cCntDrvWrapper_ex wrapper;
    try {
      wrapper.openController();
      Report(0, nullptr, DriverMapped());
    } catch (const qxerr::Exception& e) {
      Report(e.Code(), e.Payload(), DriverMapped());
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool bareBinding = argc > 1 && std::strcmp(argv[1], "dynlib") == 0;
  if (bareBinding) {
    StatusRecord status;
    bool controllerBound = false;
    {
      cCntDrvDynLib library(status);
      std::uint64_t controller = 0;
      // The controller entries are bound even when a watchdog entry is missing.
      controllerBound =
          library.isLoaded() && library.openController(&controller) == 0 && library.closeController(controller) == 0;
    }
    Report(status.code, status.text, DriverMapped());
    std::printf("%s\n", controllerBound ? "controller-bound" : "controller-unbound");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "unwinding") == 0) {
    try {
      UseWrapperWhileUnwinding user;
      throw 1;
    } catch (int) {
    }
    return 0;
  }
  try {
    cCntDrvWrapper_ex wrapper;
    Report(0, nullptr, DriverMapped());
  } catch (const qxerr::Exception& e) {
    Report(e.Code(), e.Payload(), DriverMapped());
  }
  return 0;
}
