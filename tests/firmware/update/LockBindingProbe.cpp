// Begins an update in a fresh process whose loader found whichever action-lock service
// LD_LIBRARY_PATH names (the probe has no run path), with the marker file made to exist
// in a private mount namespace. Prints, one per line: the HRESULT raised ("0" when the
// begin succeeded), the payload ("" when none), and the holder's id as the service read
// it ("free" when nobody holds the lock).
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "includes/hostkit/HResultException.h"
#include "source/cControllerDeviceFactory.h"
#include "tests/hardening/MarkerNamespace.h"

namespace {

constexpr const char* kItemName = "275aa763-ed7c-4e55-8df9-89dab3868dd6";

std::string HolderSeenByTheService() {
  using Query = int (*)(char*, std::size_t);
  void* service = dlopen("libSysLatch.so.5", RTLD_NOW | RTLD_NOLOAD);
  auto query = service != nullptr ? reinterpret_cast<Query>(dlsym(service, "SysLatchCurrentHolder")) : nullptr;
  char holder[256];
  if (query == nullptr) return "no service";
  const int length = query(holder, sizeof holder);
  return length > 0 ? std::string(holder, static_cast<std::size_t>(length)) : "free";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string entered = hardening::EnterNamespaceWithMarker(argv[1]);
  if (!entered.empty()) {
    std::printf("skip: %s\n", entered.c_str());
    return 0;
  }
  nQxControllerSysApiExpert_16_2::cControllerDeviceFactory factory;
  std::vector<hostkit::ItemHandlePtr> items = factory.CreateItems({kItemName});
  if (items.empty()) return 3;
  std::string code = "0";
  std::string payload;
  try {
    items.at(0).item()->BeginFirmwareUpdate(false, 2, "", 0, nullptr);
  } catch (const hostkit::HResultException& e) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(e.Code()));
    code = hex;
    payload = e.Payload() != nullptr ? e.Payload() : "";
  }
  std::printf("%s\n%s\n%s\n", code.c_str(), payload.c_str(), HolderSeenByTheService().c_str());
  return 0;
}
