/*
 * Turns a plug-in's notification into one text line, the event's name followed by the item names
 * drawn one at a time from the enumerator, and answers with an HRESULT when building or printing
 * it fails.
 */
#include "tools/qxhost/session/NotificationSink.h"

#include <exception>

#include "hostapi/BStr.h"
#include "qx/util/Utf8.h"

namespace qxhost {

std::string NotificationSink::EventName(ULONG event) {
  switch (event) {
    case 1:
      return "added";
    case 2:
      return "removed";
    case 3:
      return "changed";
    default:
      return "event " + std::to_string(event);
  }
}

HRESULT NotificationSink::Notify(ItqSysExpert* /*source*/, ULONG event, ItqSysEnumStringList* items) {
  try {
    std::string line = "qxhost: notification: " + EventName(event);
    if (items != nullptr) {
      for (;;) {
        hostapi::BStrHolder name;
        ULONG fetched = 0;
        const HRESULT hr = items->Next(1, name.put(), &fetched);
        // A spent enumerator answers S_FALSE, which FAILED does not catch, so the count ends the
        // loop too.
        if (FAILED(hr) || fetched != 1) break;
        line += " " + qx::util::ToUtf8(name.get());
        if (hr != S_OK) break;
      }
    }
    // Taken only once the line is complete, so a slow enumerator holds up no other thread's
    // output.
    std::lock_guard<std::mutex> hold(lock_);
    out_ << line << '\n' << std::flush;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    // A host callback never lets an exception into the plug-in.
    return E_FAIL;
  }
}

}  // namespace qxhost
