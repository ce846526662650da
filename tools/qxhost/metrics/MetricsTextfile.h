// The exposition as a file for node_exporter's textfile collector: written to a
// temporary file in the same folder, synced and renamed over DIR/qxcntsae.prom,
// so the collector reads the old file or the new one, never part of one.
#pragma once

#include <string>

namespace qxhost {

inline constexpr const char kTextfileName[] = "qxcntsae.prom";

// <folder>/qxcntsae.prom
std::string TextfilePath(const std::string& folder);
// "" once `text` is in place; otherwise the failed step and its error, with the
// old file untouched and no temporary file left behind.
std::string WriteTextfile(const std::string& folder, const std::string& text);

}  // namespace qxhost
