// One qxhost command: its options on its own subcommand, and what it does with a
// loaded plug-in. A new command is one more file and one line in CommandList.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/common/ExitCode.h"
#include "tools/qxhost/output/Output.h"
#include "tools/qxhost/session/PluginSession.h"

namespace qxhost {

class Command {
 public:
  virtual ~Command() = default;
  virtual const char* Name() const = 0;
  virtual const char* Description() const = 0;
  // Binds the command's options to members, so the command outlives parsing.
  virtual void Configure(CLI::App& command) = 0;
  // Raises HostFailure for a failed step.
  virtual qxtools::ExitCode Run(PluginSession& session, const Output& output) = 0;

  // A command that must work when the plug-in cannot be set up says false here,
  // and main calls RunWithoutSession with the plug-in's path instead of Run.
  virtual bool NeedsSession() const { return true; }
  virtual qxtools::ExitCode RunWithoutSession(const std::string& pluginPath, const Output& output);
};

std::unique_ptr<Command> MakeInfoCommand();
std::unique_ptr<Command> MakeItemsCommand();
std::unique_ptr<Command> MakePropsCommand();
std::unique_ptr<Command> MakeSelfTestCommand();
std::unique_ptr<Command> MakeStatusCommand();
std::unique_ptr<Command> MakeWatchCommand();
std::unique_ptr<Command> MakeCheckCommand();
std::unique_ptr<Command> MakeUpdateCommand();
std::unique_ptr<Command> MakeLocksCommand();
std::unique_ptr<Command> MakeHistoryCommand();
std::unique_ptr<Command> MakeVerifyCommand();

// Every command, in the order --help lists them.
std::vector<std::unique_ptr<Command>> MakeCommands();

}  // namespace qxhost
