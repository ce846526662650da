// The host's change-notification sink: prints each event the plug-in sends as one
// line on the given stream (standard error, so JSON output stays clean).
#pragma once

#include <mutex>
#include <ostream>
#include <string>

#include "hostapi/ItqSysPlugPlayNotify.h"
#include "includes/hostkit/CQXComObjectRootEx.h"
#include "includes/hostkit/QXInterfaceMap.h"

namespace qxhost {

class NotificationSink : public virtual CQXComObjectRootEx<CQXComMultiThreadModelNoCS>, public ItqSysPlugPlayNotify {
 public:
  using InterfaceMapOwner = NotificationSink;
  static hostkit::QXInterfaceMap InterfaceMap() {
    static constexpr hostkit::QXInterfaceEntry kEntries[] = {
        hostkit::QXEntry<NotificationSink, ItqSysPlugPlayNotify>()};
    return hostkit::QXInterfaceMap(kEntries);
  }

  explicit NotificationSink(std::ostream& out) : out_(out) {}

  HRESULT Notify(ItqSysExpert* source, ULONG event, ItqSysEnumStringList* items) override;

  // "added", "removed", "changed", or "event N".
  static std::string EventName(ULONG event);

 protected:
  virtual ~NotificationSink() = default;

 private:
  std::mutex lock_;  // the plug-in may notify from any thread
  std::ostream& out_;
};

}  // namespace qxhost
