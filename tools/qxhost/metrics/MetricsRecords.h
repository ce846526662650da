// What qxhost's own records tell, as metric families: the update lock, the
// pending reboot and the last update and self test from the history. They are
// this machine's, so they are read even when the plug-in cannot be.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/qxhost/metrics/MetricsExposition.h"
#include "tools/qxhost/records/UpdateLock.h"

namespace qxhost {

struct LastRun {
  std::string item;
  std::string file;
  std::string fileVersion;
  std::string result;  // "no outcome recorded" when its process ended first
  std::string hresultName;
  std::string signature;  // the signature verdict; "" when the record has none (an older qxhost's)
  std::string signatureKeyId;
  std::int64_t time = 0;  // its end, or its start when it never ended
  bool succeeded = false;
};

// The newest run of `command` ("update", "selftest") in the history's entries.
// A run still in progress (its process holds the update lock) is not over, so
// the one before it counts.
std::optional<LastRun> FindLastRun(const std::vector<nlohmann::json>& entries, const std::string& command,
                                   const UpdateLockView& lock);

// Adds the families; the problems met, "" when every record could be read.
std::string AddRecordMetrics(MetricsExposition& exposition);

}  // namespace qxhost
