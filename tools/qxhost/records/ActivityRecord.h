// The start and the end of one update or self test, told to the system's log and
// kept in the history. A record that cannot be kept is said on standard error;
// it never changes the command's outcome.
#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "hostapi/HostTypes.h"
#include "tools/qxhost/output/Output.h"

namespace qxhost {

class ActivityRecord {
 public:
  // `command`: "update" or "selftest".
  ActivityRecord(const Output& output, std::string command, std::string item, std::string file);

  void SetVersions(std::string fileVersion, std::string installedVersion);
  void SetMode(unsigned mode) { mode_ = static_cast<long long>(mode); }
  // The signature step's outcome (its Json()), in every entry from now on; a
  // refused end then goes to the journal as a signature refusal.
  void SetSignature(nlohmann::json signature, bool refusing);
  void Started();
  // `result`: "applied", "skipped", "failed", "refused", "passed"…; once.
  void Ended(const std::string& result, HRESULT hr, const std::string& message = {});
  bool HasEnded() const { return ended_; }

 private:
  nlohmann::json Entry(const char* event) const;
  void Keep(const nlohmann::json& entry, bool ending, int priority, const std::string& message);

  const Output& output_;
  std::string command_;
  std::string item_;
  std::string file_;
  std::string fileVersion_;
  std::string installedVersion_;
  long long mode_ = -1;
  nlohmann::json signature_;
  bool signatureRefusing_ = false;
  std::string run_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool ended_ = false;
  bool toldUnstored_ = false;
};

}  // namespace qxhost
