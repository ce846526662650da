// Each start and end of an update or self test, and each verdict on an update
// after its reboot, for the system's log: to the
// journal with structured fields and a fixed MESSAGE_ID per event, or through
// syslog(3) when no journal listens.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qxhost {

// kUpdateSignatureRefused ends an update whose file's signature did not let it begin.
enum class JournalEvent {
  kUpdateStarted,
  kUpdateEnded,
  kUpdateSignatureRefused,
  kSelfTestStarted,
  kSelfTestEnded,
  kUpdateVerified,    // after the reboot the controller runs the written version
  kUpdateNotApplied,  // after the reboot it runs another
};

// The 128-bit id a log reader can select the event by (journalctl MESSAGE_ID=…).
const char* MessageId(JournalEvent event);

// `fields`: NAME (upper case, no prefix) and value; sent as QXHOST_NAME.
// Returns where it went: "journal" or "syslog".
const char* SendJournalEvent(JournalEvent event, int priority, const std::string& message,
                             const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace qxhost
