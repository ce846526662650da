/*
 * Gathers what identifies a run (tool, build, arguments), stamps it onto JSON documents, and at
 * the end reports whether standard output took everything. CloseStandardOutput belongs after the
 * last document, since nothing can be printed once it has closed the stream.
 */
#include "tools/common/ToolEnvelope.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace qxtools {

ToolIdentity IdentifyTool(const std::string& name) { return {name, QX_TOOL_VERSION, QX_TOOL_BUILD}; }

std::string VersionLine(const ToolIdentity& tool) { return tool.name + " " + tool.version + " (" + tool.build + ")"; }

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

nlohmann::json DocumentFrame::Framed(nlohmann::json body, int exitStatus) const {
  // `body` must be an object or null: the JSON library raises a type error for an array or a
  // number here. Fields of the same names in `body` are overwritten.
  body["schema"] = schema_;
  body["tool"] = {{"name", tool_.name}, {"version", tool_.version}, {"build", tool_.build}};
  body["arguments"] = arguments_;
  body["exit_status"] = exitStatus < 0 ? nlohmann::json() : nlohmann::json(exitStatus);
  return body;
}

bool CloseStandardOutput(std::string& problem) {
  errno = 0;
  std::cout.flush();
  const bool streamFailed = !std::cout;
  const int streamErrno = errno;
  // Cleared before each step, so a number left by an earlier call is not taken for this step's
  // reason.
  errno = 0;
  const bool flushFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const int flushErrno = errno;
  errno = 0;
  const bool closeFailed = std::fclose(stdout) != 0;
  const int closeErrno = errno;
  if (!streamFailed && !flushFailed && !closeFailed) return true;
  // The earliest recorded number wins, as later steps often fail only in consequence. A stream
  // that went bad in an earlier write may leave no number at all, hence the fixed text.
  const int number = streamErrno != 0 ? streamErrno : flushErrno != 0 ? flushErrno : closeErrno;
  problem = number != 0 ? std::strerror(number) : "the write failed";
  return false;
}

}  // namespace qxtools
