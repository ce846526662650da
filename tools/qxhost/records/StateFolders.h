// Where qxhost keeps what outlives one run: the update lock and the pending
// reboot under /run (gone at boot), the history under /var/lib. QXHOST_ROOT puts
// all of them below another folder, for tests; only this tool reads it, never
// the plug-in.
#pragma once

#include <cstddef>
#include <string>

namespace qxhost {

inline constexpr const char kStateRootVariable[] = "QXHOST_ROOT";
inline constexpr const char kPackageName[] = "qxcntsae";
// A record file under RunFolder() is read up to this size; a larger one says nothing usable.
inline constexpr std::size_t kMaxRecordBytes = 8192;

// <root>/run/qxhost
std::string RunFolder();
// <root>/var/lib/qxhost
std::string HistoryFolder();
// <root>/run/reboot-required and its package list.
std::string RebootRequiredFile();
std::string RebootRequiredPackagesFile();

// Creates `path` and its parents with `mode` where missing; -errno or 0.
int MakeFolders(const std::string& path, unsigned mode);

}  // namespace qxhost
