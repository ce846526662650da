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

// Creates `path` and its parents with exactly `mode` where missing; -errno or 0.
int MakeFolders(const std::string& path, unsigned mode);

// Why `path` is no folder to keep records in, or "" when it is one (or, for
// CheckStateFolder, missing): it must be a real folder, not a link, owned by
// root (or this user), and whoever else may write it must not be able to remove
// what root keeps there (the sticky bit).
std::string CheckStateFolder(const std::string& path);
// The same after making it (and its parents) with `mode` where missing.
std::string PrepareStateFolder(const std::string& path, unsigned mode);

}  // namespace qxhost
