// The update that waits for its reboot, kept where a reboot does not clear it
// (<history>/update-to-verify.json), so the next boot can check that the
// controller runs what was written. Beside it the /run records say a reboot is due.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace qxhost {

// The verdict the update command gives until it checks signatures itself.
inline constexpr const char kSignatureNotChecked[] = "not checked";

struct UpdateToVerify {
  std::string item;
  std::string file;
  std::string sha256;  // of the bytes the plug-in got
  std::string versionBefore;
  std::string targetVersion;
  std::string signature;     // the signature verdict, in words
  std::int64_t written = 0;  // seconds since the epoch
  std::string bootId;        // the boot the image was written in
};

std::string UpdateToVerifyPath();

// Records the written image with the boot id and the time of now; "" when done,
// else what failed.
std::string RecordUpdateToVerify(const std::string& item, const std::string& file, const std::uint8_t* bytes,
                                 std::size_t size, const std::string& versionBefore, const std::string& targetVersion,
                                 const std::string& signature);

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
