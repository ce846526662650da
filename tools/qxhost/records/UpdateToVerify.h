// The update that waits for its reboot, kept where a reboot does not clear it
// (<history>/update-to-verify.json), so the next boot can check that the
// controller runs what was written. Beside it the /run records say a reboot is due.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace qxhost {

struct UpdateToVerify {
  std::string item;
  std::string file;
  std::string sha256;  // of the bytes the plug-in got
  std::string versionBefore;
  std::string targetVersion;
  nlohmann::json signature;  // the signature verdict, as the update's history entry keeps it
  std::int64_t written = 0;  // seconds since the epoch
  std::string bootId;        // the boot the image was written in
};

std::string UpdateToVerifyPath();

// Records the written image with the boot id and the time of now; "" when done,
// else what failed.
std::string RecordUpdateToVerify(const std::string& item, const std::string& file, const std::uint8_t* bytes,
                                 std::size_t size, const std::string& versionBefore, const std::string& targetVersion,
                                 const nlohmann::json& signature);

enum class ToVerify {
  kNone,        // no record: nothing waits
  kRecorded,    // `record` holds it
  kTorn,        // a file that is no whole record (cut short, edited, foreign)
  kUnreadable,  // it exists but cannot be read: `problem`
};

struct ToVerifyRead {
  ToVerify state = ToVerify::kNone;
  UpdateToVerify record;
  std::string problem;
};
// Never raises.
ToVerifyRead ReadUpdateToVerify();
// "" when gone (or never there), else what failed.
std::string RemoveUpdateToVerify();

nlohmann::json ToVerifyJson(const UpdateToVerify& record);

}  // namespace qxhost
