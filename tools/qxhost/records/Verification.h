// The verdict on an update after its reboot, as the history keeps it: one
// "verify" entry per verdict, found again by status and metrics.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/qxhost/records/History.h"
#include "tools/qxhost/records/UpdateToVerify.h"

namespace qxhost {

inline constexpr const char kVerified[] = "verified";
inline constexpr const char kNotApplied[] = "not applied";

// Stores the verdict in the history and tells the system's log.
HistoryAppend KeepVerification(const UpdateToVerify& update, const std::string& result, const std::string& runningVersion,
                     const std::string& bootId);

struct LastVerification {
  std::string result;  // kVerified or kNotApplied
  std::string item;
  std::string file;
  std::string expected;
  std::string running;
  std::int64_t time = 0;
  // An update was applied after it, so it no longer tells of the last update.
  bool superseded = false;
};

std::optional<LastVerification> FindLastVerification(const std::vector<nlohmann::json>& entries);
// "verified 22.1.0f3 on ITEM at …" or "not applied: expected …, the controller runs …"
std::string DescribeVerification(const LastVerification& last);
nlohmann::json VerificationJson(const LastVerification& last);

}  // namespace qxhost
