#include "tools/qxhost/session/ItemChoice.h"

#include <dlfcn.h>

#include "hostapi/BStr.h"
#include "includes/hostkit/ComPtr.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/output/HostFailure.h"

namespace qxhost {

namespace {

constexpr const char kDriverLibrary[] = "libqxcntdrv.so.1";

}  // namespace

// Tells a missing package from a controller that does not answer. The plug-in
// has already loaded the driver when it can, so asking again only takes another
// reference.
bool ControllerDriverFound(std::string& loaderText) {
  if (void* loaded = ::dlopen(kDriverLibrary, RTLD_LAZY | RTLD_NOLOAD)) {
    ::dlclose(loaded);
    return true;
  }
  if (void* found = ::dlopen(kDriverLibrary, RTLD_LAZY | RTLD_LOCAL)) {
    ::dlclose(found);
    return true;
  }
  const char* text = ::dlerror();
  loaderText = text != nullptr ? text : "not found";
  return false;
}

void ThrowNoItems() {
  std::string loaderText;
  if (!ControllerDriverFound(loaderText)) {
    throw HostFailure(QX_E_ITEM_NOT_EXIST, qxtools::ExitCode::kItemNotFound, "EnumerateItems; dlopen " + loaderText,
                      "No controller driver found: the loader cannot find libqxcntdrv.so.1; install the controller "
                      "driver package, or put the driver's folder on LD_LIBRARY_PATH.");
  }
  throw HostFailure(QX_E_ITEM_NOT_EXIST, qxtools::ExitCode::kItemNotFound, "EnumerateItems; libqxcntdrv.so.1 loaded",
                    "The controller driver libqxcntdrv.so.1 was found but reports no controller: it failed to open "
                    "the controller or the controller did not answer; check that the controller is present and "
                    "powered, then see the system journal for the driver's messages.");
}

std::vector<std::string> QueryItemNames(ItqSysExpert* expert) {
  std::vector<std::string> names;
  ComPtr<ItqSysEnumStringList> list;
  // S_FALSE: there are no items and no enumerator.
  if (Check(expert->EnumerateItems(list.put()), "EnumerateItems") == S_FALSE || !list) return names;
  for (;;) {
    hostapi::BStrHolder name;
    ULONG fetched = 0;
    const HRESULT hr = Check(list->Next(1, name.put(), &fetched), "ItqSysEnumStringList::Next");
    if (fetched == 1) names.push_back(qx::util::ToUtf8(name.get()));
    if (hr != S_OK || fetched != 1) break;
  }
  return names;
}

std::string ChooseItem(ItqSysExpert* expert, const std::string& requested) {
  if (!requested.empty()) return requested;
  const std::vector<std::string> names = QueryItemNames(expert);
  if (names.empty()) ThrowNoItems();
  if (names.size() > 1) {
    std::string all;
    for (const std::string& name : names) all += (all.empty() ? "" : ", ") + name;
    throw HostFailure(E_INVALIDARG, qxtools::ExitCode::kUsage, "items: " + all,
                      "The plug-in reports several items; name the one to use as ITEM.");
  }
  return names.front();
}

}  // namespace qxhost
