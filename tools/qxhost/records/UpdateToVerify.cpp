#include "tools/qxhost/records/UpdateToVerify.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "tools/qxhost/records/BootId.h"
#include "tools/qxhost/records/ImageDigest.h"
#include "tools/qxhost/records/RecordFile.h"
#include "tools/qxhost/records/StateFolders.h"
#include "tools/qxhost/records/StateText.h"

namespace qxhost {

namespace {

// Every field a whole record has, as text; a missing or mistyped one tears it.
bool TextField(const nlohmann::json& parsed, const char* key, std::string& into) {
  const auto found = parsed.find(key);
  if (found == parsed.end() || !found->is_string()) return false;
  into = found->get<std::string>();
  return true;
}

// The verdict object, with at least its state in words.
bool SignatureField(const nlohmann::json& parsed, nlohmann::json& into) {
  const auto found = parsed.find("signature");
  if (found == parsed.end() || !found->is_object()) return false;
  const auto verdict = found->find("verdict");
  if (verdict == found->end() || !verdict->is_string()) return false;
  into = *found;
  return true;
}

}  // namespace

std::string UpdateToVerifyPath() { return HistoryFolder() + "/update-to-verify.json"; }

std::string RecordUpdateToVerify(const std::string& item, const std::string& file, const std::uint8_t* bytes,
                                 std::size_t size, const std::string& versionBefore, const std::string& targetVersion,
                                 const nlohmann::json& signature) {
  const std::string bootId = ReadBootId();
  // Without the boot of the write, no later run could tell a reboot.
  if (bootId.empty()) return std::string("the boot id ") + kBootIdFile + " cannot be read";
  const UpdateToVerify record{item,
                              file,
                              bytes != nullptr ? Sha256Hex(bytes, size) : std::string(),
                              versionBefore,
                              targetVersion,
                              signature,
                              static_cast<std::int64_t>(std::time(nullptr)),
                              bootId};
  return ReplaceRecord(HistoryFolder(), UpdateToVerifyPath(),
                       ToVerifyJson(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

ToVerifyRead ReadUpdateToVerify() {
  ToVerifyRead read;
  const std::string path = UpdateToVerifyPath();
  const RecordOpen file = OpenRecord(path, O_RDONLY);
  if (!file.fd) {
    if (file.error != ENOENT) {
      read.state = ToVerify::kUnreadable;
      read.problem = file.problem;
    }
    return read;
  }
  const nlohmann::json parsed = nlohmann::json::parse(ReadBounded(file.fd.get(), kMaxRecordBytes), nullptr, false);
  read.state = ToVerify::kTorn;
  if (!parsed.is_object()) return read;
  UpdateToVerify& record = read.record;
  const auto written = parsed.find("written");
  const bool whole =
      TextField(parsed, "item", record.item) && TextField(parsed, "file", record.file) &&
      TextField(parsed, "sha256", record.sha256) && TextField(parsed, "version_before", record.versionBefore) &&
      TextField(parsed, "target_version", record.targetVersion) && SignatureField(parsed, record.signature) &&
      TextField(parsed, "boot_id", record.bootId) && written != parsed.end() && written->is_number_integer();
  // Without the item, the version or the boot, nothing can be judged.
  if (!whole || record.item.empty() || record.targetVersion.empty() || record.bootId.empty()) return read;
  record.written = written->get<std::int64_t>();
  read.state = ToVerify::kRecorded;
  return read;
}

std::string RemoveUpdateToVerify() {
  const std::string path = UpdateToVerifyPath();
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return "";
  return "remove " + path + ": " + std::strerror(errno);
}

nlohmann::json ToVerifyJson(const UpdateToVerify& record) {
  return {{"item", record.item},
          {"file", record.file},
          {"sha256", record.sha256},
          {"version_before", record.versionBefore},
          {"target_version", record.targetVersion},
          {"signature", record.signature},
          {"written", record.written},
          {"boot_id", record.bootId}};
}

}  // namespace qxhost
