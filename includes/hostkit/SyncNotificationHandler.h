// Holds the host's notification sink and calls it on the notifying thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/IUnknown.h"
#include "includes/hostkit/NotificationHandler.h"
#include "qx/util/CqxCS.h"

struct ItqSysExpert;

namespace hostkit {

class SyncNotificationHandler : public NotificationHandler {
 public:
  // `owner` is passed to the sink as the source of each notification; no reference is kept.
  explicit SyncNotificationHandler(ItqSysExpert* owner);
  ~SyncNotificationHandler() override;

  SyncNotificationHandler(const SyncNotificationHandler&) = delete;
  SyncNotificationHandler& operator=(const SyncNotificationHandler&) = delete;

  // Keeps one reference to `sink` (used as ItqSysPlugPlayNotify), releasing any earlier one.
  void SetSink(IUnknown* sink);
  void ClearSink();

  void Notify(std::uint32_t event, const std::string& name) override;
  void Notify(std::uint32_t event, const std::vector<std::string>& names) override;
  // Read without the lock: the answer may be stale by the time the caller acts on it.
  bool IsConnected() override;

 private:
  // Under lock_: takes the held sink out and releases it.
  void ReleaseSinkLocked();

  Kodex::CqxCS lock_;
  // Written under lock_; atomic only so IsConnected may read it without the lock.
  std::atomic<IUnknown*> sink_{nullptr};
  ItqSysExpert* owner_;
};

}  // namespace hostkit
