/*
 * Builds the command objects afresh on each call and gives the caller sole ownership, in the order
 * they are pushed here.
 */
#include "tools/qxhost/Command.h"

namespace qxhost {

std::vector<std::unique_ptr<Command>> MakeCommands() {
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(MakeInfoCommand());
  commands.push_back(MakeItemsCommand());
  commands.push_back(MakePropsCommand());
  commands.push_back(MakeSelfTestCommand());
  commands.push_back(MakeStatusCommand());
  commands.push_back(MakeWatchCommand());
  return commands;
}

}  // namespace qxhost
