// What every JSON document of the host-side tools carries, whatever the command:
// the schema, the tool that wrote it, its arguments and its exit status. A script
// can tell from any one document which build answered what, and how it ended.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qxtools {

struct ToolIdentity {
  std::string name;
  std::string version;
  std::string build;  // build type and compiler
};

ToolIdentity IdentifyTool(const std::string& name);

// "qxhost 21.8 (RelWithDebInfo, GNU 12.2.0)": the first line of --version.
std::string VersionLine(const ToolIdentity& tool);

// The command line after the program's name, as given.
std::vector<std::string> ArgumentsOf(int argc, char** argv);

// The run's fields: "schema", "tool", "arguments"; the exit status is added by
// the one who knows it, a null one meaning the run goes on (a streamed sample).
class DocumentFrame {
 public:
  DocumentFrame() = default;
  DocumentFrame(std::string schema, ToolIdentity tool, std::vector<std::string> arguments)
      : schema_(std::move(schema)), tool_(std::move(tool)), arguments_(std::move(arguments)) {}

  const std::string& Schema() const { return schema_; }
  // `body` with the frame's fields and "exit_status" (null when below 0).
  nlohmann::json Framed(nlohmann::json body, int exitStatus) const;

 private:
  std::string schema_;
  ToolIdentity tool_;
  std::vector<std::string> arguments_;
};

// Flushes and closes standard output. False, with the reason, when anything
// written to it was lost (a full disk, a closed pipe): the caller's result
// did not reach its reader, which is a failure of the run.
bool CloseStandardOutput(std::string& problem);

}  // namespace qxtools
