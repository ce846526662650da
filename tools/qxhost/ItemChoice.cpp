/*
 * Reads the expert's item names one by one and settles which item a command works on. A requested
 * name is returned as it is, without asking the expert, so a wrong name shows up only when it is
 * used. With no name given, the expert must report exactly one item.
 */
#include "tools/qxhost/ItemChoice.h"

#include "hostapi/BStr.h"
#include "includes/hostkit/ComPtr.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/HostFailure.h"

namespace qxhost {

const char kNoItemsSentence[] =
    "The plug-in reports no items: the controller driver was not found or did not answer; check that "
    "libqxcntdrv.so.1 is on the loader's path (LD_LIBRARY_PATH) and the controller is present.";

std::vector<std::string> QueryItemNames(ItqSysExpert* expert) {
  std::vector<std::string> names;
  ComPtr<ItqSysEnumStringList> list;
  // S_FALSE: there are no items and no enumerator.
  if (Check(expert->EnumerateItems(list.put()), "EnumerateItems") == S_FALSE || !list) return names;
  for (;;) {
    hostapi::BStrHolder name;
    ULONG fetched = 0;
    // Next may succeed without delivering a name. The name is kept only if one was fetched, and
    // either sign of the end stops the loop, so it cannot spin on empty successes.
    const HRESULT hr = Check(list->Next(1, name.put(), &fetched), "ItqSysEnumStringList::Next");
    if (fetched == 1) names.push_back(qx::util::ToUtf8(name.get()));
    if (hr != S_OK || fetched != 1) break;
  }
  return names;
}

std::string ChooseItem(ItqSysExpert* expert, const std::string& requested) {
  if (!requested.empty()) return requested;
  const std::vector<std::string> names = QueryItemNames(expert);
  if (names.empty())
    throw HostFailure(QX_E_ITEM_NOT_EXIST, ExitCode::kItemNotFound, "EnumerateItems", kNoItemsSentence);
  if (names.size() > 1) {
    std::string all;
    // Two items "A" and "B" give "items: A, B".
    for (const std::string& name : names) all += (all.empty() ? "" : ", ") + name;
    throw HostFailure(E_INVALIDARG, ExitCode::kUsage, "items: " + all,
                      "The plug-in reports several items; name the one to use as ITEM.");
  }
  return names.front();
}

}  // namespace qxhost
