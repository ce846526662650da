/*
 * Sends an event to the systemd journal as separate fields, and falls back to one syslog line when
 * no journal socket exists or the send fails. Both ways carry the same message id and fields, so
 * an event can be found by its id in either log.
 */
#include "tools/qxhost/records/EventJournal.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-journal.h>

namespace qxhost {

namespace {

// sd_journal_sendv reports success when no journal listens; ask its socket first.
bool JournalListens() {
  struct stat status {};
  return ::stat("/run/systemd/journal/socket", &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

const char* MessageId(JournalEvent event) {
  switch (event) {
    case JournalEvent::kUpdateStarted:
      return "fc026a984d1d4eeeb7abb9f37f739d0f";
    case JournalEvent::kUpdateEnded:
      return "25b5c73bdf0742f5b2cac14bae5da6b8";
    case JournalEvent::kUpdateSignatureRefused:
      return "4130d7b223bd40b5b67c2696917aa4e5";
    case JournalEvent::kSelfTestStarted:
      return "ba49be5e1eb14147b48210379e5c2823";
    case JournalEvent::kSelfTestEnded:
      return "b5cb1a99dffb463eadd4d1c68f01945b";
    case JournalEvent::kUpdateVerified:
      return "05b2d6b1366c4aa19c1873a7423b7a3b";
    case JournalEvent::kUpdateNotApplied:
      return "94019fc959b04d70b12f0fee1fa30678";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "";
}

const char* SendJournalEvent(JournalEvent event, int priority, const std::string& message,
                             const std::vector<std::pair<std::string, std::string>>& fields) {
  std::vector<std::string> lines = {std::string("MESSAGE_ID=") + MessageId(event), "MESSAGE=" + message,
                                    "PRIORITY=" + std::to_string(priority), "SYSLOG_IDENTIFIER=qxhost"};
  std::string tail;
  for (const auto& [name, value] : fields) {
    // A field ITEM with value x goes out as QXHOST_ITEM=x, in the journal's list and in the syslog
    // tail alike.
    lines.push_back("QXHOST_" + name + "=" + value);
    tail += " QXHOST_" + name + "=" + value;
  }
  std::vector<iovec> parts;
  // The parts point into the strings of lines, so lines must not grow or change from here until
  // the send is done.
  for (std::string& line : lines) parts.push_back(iovec{line.data(), line.size()});
  if (JournalListens() && sd_journal_sendv(parts.data(), static_cast<int>(parts.size())) >= 0) return "journal";

  // The fields in the line, so a syslog reader still has them.
  openlog("qxhost", LOG_PID, LOG_USER);
  // The message is an argument, not the format, so a percent sign in it stays plain text.
  syslog(priority, "%s [MESSAGE_ID=%s%s]", message.c_str(), MessageId(event), tail.c_str());
  closelog();
  return "syslog";
}

}  // namespace qxhost
