/*
 * Builds the list of commands and gives Command its fallback for running without a session. A
 * command that returns false from NeedsSession must override RunWithoutSession, or it ends in that
 * fallback's HostFailure.
 */
#include "tools/qxhost/commands/Command.h"

#include "tools/qxhost/commands/MetricsCommand.h"
#include "tools/qxhost/output/HostFailure.h"

namespace qxhost {

// Name() is virtual, so the message names the command that lacks an override.
qxtools::ExitCode Command::RunWithoutSession(const std::string&, const Output&) {
  throw HostFailure(E_NOTIMPL, qxtools::ExitCode::kInternal, std::string(Name()) + " needs the plug-in");
}

std::vector<std::unique_ptr<Command>> MakeCommands() {
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(MakeInfoCommand());
  commands.push_back(MakeItemsCommand());
  commands.push_back(MakePropsCommand());
  commands.push_back(MakeSelfTestCommand());
  commands.push_back(MakeStatusCommand());
  commands.push_back(MakeWatchCommand());
  commands.push_back(MakeCheckCommand());
  commands.push_back(MakeUpdateCommand());
  commands.push_back(MakeVerifyCommand());
  commands.push_back(MakeLocksCommand());
  commands.push_back(MakeHistoryCommand());
  commands.push_back(MakeMetricsCommand());
  return commands;
}

}  // namespace qxhost
