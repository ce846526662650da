// qxhost: a command-line host that loads the plug-in and asks it what a host asks.
#include <unistd.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/qxhost/Command.h"
#include "tools/qxhost/HostFailure.h"
#include "tools/qxhost/Output.h"
#include "tools/qxhost/PluginSession.h"

namespace {

using qxhost::ExitCode;
using qxhost::ToInt;

constexpr const char kUsageSentence[] = "The command line is not valid; see qxhost --help.";

// --json may sit where parsing failed before reaching it.
bool AskedForJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"qxhost: loads the controller plug-in like the host does and runs one command against it."};
  app.footer(std::string("ITEM defaults to the only item. --json prints one JSON document (schema \"qxhost/1\") on "
                         "standard output, errors included.\n\n") +
             qxhost::kExitCodeHelp);
  app.fallthrough();
  std::string pluginPath = qxhost::DefaultPluginPath();
  bool json = false;
  app.add_option("--plugin", pluginPath, "path of the plug-in library")->capture_default_str();
  app.add_flag("--json", json, "print results and errors as JSON on standard output");
  app.require_subcommand(1);

  const std::vector<std::unique_ptr<qxhost::Command>> commands = qxhost::MakeCommands();
  std::vector<CLI::App*> subcommands;
  for (const auto& command : commands) {
    CLI::App* sub = app.add_subcommand(command->Name(), command->Description());
    command->Configure(*sub);
    subcommands.push_back(sub);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    if (AskedForJson(argc, argv)) {
      nlohmann::json body = qxhost::Output::Envelope("help");
      body["help"] = app.help();
      std::cout << body.dump(2) << '\n';
    } else {
      std::cout << app.help();
    }
    return ToInt(ExitCode::kOk);
  } catch (const CLI::ParseError& e) {
    const qxhost::Output output(json || AskedForJson(argc, argv), std::cout, std::cerr);
    output.Failure("", E_INVALIDARG, kUsageSentence, e.what());
    return ToInt(ExitCode::kUsage);
  }

  const qxhost::Output output(json, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (!subcommands[i]->parsed()) continue;
    const std::string name = commands[i]->Name();
    try {
      if (!commands[i]->NeedsSession()) return ToInt(commands[i]->RunWithoutSession(pluginPath, output));
      qxhost::PluginSession session(pluginPath, std::cerr);
      return ToInt(commands[i]->Run(session, output));
    } catch (const qxhost::HostFailure& e) {
      output.Failure(name, e.Code(), e.Sentence(), e.what());
      return ToInt(e.Kind());
    } catch (const std::bad_alloc&) {
      output.Failure(name, E_OUTOFMEMORY, "", "qxhost ran out of memory");
      return ToInt(ExitCode::kInternal);
    } catch (const std::exception& e) {
      output.Failure(name, E_FAIL, "qxhost failed unexpectedly; please report the text that follows.", e.what());
      return ToInt(ExitCode::kInternal);
    }
  }
  return ToInt(ExitCode::kUsage);
}
