// qxhost: a command-line host that loads the plug-in and asks it what a host asks.
#include <unistd.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "hostapi/BStr.h"
#include "qx/util/Utf8.h"
#include "tools/common/ToolEnvelope.h"
#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/output/Output.h"
#include "tools/qxhost/session/PluginSession.h"

namespace {

constexpr const char kUsageSentence[] = "The command line is not valid; see qxhost --help.";

// --json may sit where parsing failed before reaching it.
bool AskedForJson(int argc, char** argv) {
  // Looks at the raw arguments, skipping the program name, and matches the exact word only.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) return true;
  }
  return false;
}

// The first word that is neither an option nor --plugin's value: what the user
// meant as the command. Empty when there is none.
std::string CommandWord(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // The separate value must be skipped, or in "--plugin lib.so verify" the path would be taken
    // for the command. The form "--plugin=lib.so" is one word starting with a dash and needs no
    // such step.
    if (word == "--plugin") {
      ++i;
    } else if (word.empty() || word[0] != '-') {
      return word;
    }
  }
  return "";
}

std::string CommandNames(const std::vector<std::unique_ptr<qxhost::Command>>& commands) {
  std::string names;
  for (const auto& command : commands) names += (names.empty() ? "" : ", ") + std::string(command->Name());
  return names;
}

// "A subcommand is required" hides a mistyped command; name it.
std::string UsageDetail(const CLI::ParseError& e, int argc, char** argv,
                        const std::vector<std::unique_ptr<qxhost::Command>>& commands) {
  const std::string word = CommandWord(argc, argv);
  // Three cases follow. With no command word, the parser's message is joined by the list of
  // commands; an unknown word such as "verfy" is quoted with that list; after a known command, the
  // parser's own message says what was wrong.
  bool known = false;
  for (const auto& command : commands) known = known || word == command->Name();
  if (word.empty()) return std::string(e.what()) + "; the commands are " + CommandNames(commands);
  if (!known) return "unknown command \"" + word + "\"; the commands are " + CommandNames(commands);
  return e.what();
}

std::string PluginVersion(qxhost::PluginSession& session) {
  hostapi::BStrHolder text;
  // A failed call gives an empty text instead of an exception, so a missing version does not stop
  // the command that was asked for.
  if (FAILED(session.Expert()->GetExpertVersion(text.put()))) return "";
  return qx::util::ToUtf8(text.get());
}

// The tool's version and build, and the plug-in's when it loads.
int PrintVersion(const qxtools::ToolIdentity& tool, const std::string& pluginPath, const qxhost::Output& output) {
  std::string plugin;
  std::string problem;
  // A plug-in that cannot be loaded becomes text in problem, so --version still prints the tool's
  // own version and returns kOk.
  try {
    // Collects what the session writes; the text is dropped, so it does not mix with the version
    // output.
    std::ostringstream events;
    qxhost::PluginSession session(pluginPath, events);
    plugin = PluginVersion(session);
  } catch (const std::exception& e) {
    problem = e.what();
  }
  nlohmann::json body = qxhost::Output::Envelope("version");
  body["plugin"] = pluginPath;
  // Null means that the plug-in did not load; an empty string means that it loaded but its version
  // call failed.
  body["plugin_version"] = problem.empty() ? nlohmann::json(plugin) : nlohmann::json();
  if (!problem.empty()) body["plugin_problem"] = problem;
  std::string text = qxtools::VersionLine(tool) + "\nplug-in: " + pluginPath + ", " +
                     (problem.empty() ? "version " + plugin : "not loaded (" + problem + ")") + "\n";
  output.Result(body, text);
  return ToInt(qxtools::ExitCode::kOk);
}

int Run(int argc, char** argv) {
  const qxtools::ToolIdentity tool = qxtools::IdentifyTool("qxhost");
  // Built before parsing because the help, version and usage-error paths need it as well as the
  // normal run.
  const qxtools::DocumentFrame frame(qxhost::kSchema, tool, qxtools::ArgumentsOf(argc, argv));
  CLI::App app{"qxhost: loads the controller plug-in like the host does and runs one command against it."};
  app.footer(std::string("ITEM defaults to the only item. --json prints one JSON document (schema \"") +
             qxhost::kSchema + "\") on standard output, errors included.\n\n" +
             qxtools::ExitCodeHelp(qxtools::Tool::kQxhost));
  // Lets options of the main program follow the command, as in "qxhost verify --json". Subcommands
  // inherit the setting when they are added, so it must come before the loop below.
  app.fallthrough();
  std::string pluginPath = qxhost::DefaultPluginPath();
  bool json = false;
  app.add_option("--plugin", pluginPath, "path of the plug-in library")->capture_default_str();
  app.add_flag("--json", json, "print results and errors as JSON on standard output");
  app.set_version_flag("--version", qxtools::VersionLine(tool), "print qxhost's version and build and the plug-in's");
  app.require_subcommand(1);

  const std::vector<std::unique_ptr<qxhost::Command>> commands = qxhost::MakeCommands();
  // Runs parallel to commands: the same index means the same command in both. The pointers belong
  // to app.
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
      qxhost::Output output(true, std::cout, std::cerr);
      output.SetFrame(frame);
      nlohmann::json body = qxhost::Output::Envelope("help");
      body["help"] = app.help();
      output.Result(body, "");
    } else {
      std::cout << app.help();
    }
    return ToInt(qxtools::ExitCode::kOk);
  } catch (const CLI::CallForVersion&) {
    qxhost::Output output(AskedForJson(argc, argv), std::cout, std::cerr);
    output.SetFrame(frame);
    return PrintVersion(tool, pluginPath, output);
  } catch (const CLI::ParseError& e) {
    qxhost::Output output(json || AskedForJson(argc, argv), std::cout, std::cerr);
    output.SetFrame(frame);
    // The command the user named, when it is one, so a script sees whose usage failed.
    std::string named = CommandWord(argc, argv);
    bool known = false;
    for (const auto& command : commands) known = known || named == command->Name();
    output.Failure(known ? named : "", E_INVALIDARG, kUsageSentence, UsageDetail(e, argc, argv, commands),
                   qxtools::ExitCode::kUsage);
    return ToInt(qxtools::ExitCode::kUsage);
  }

  // Parsing has succeeded here, so the flag itself is reliable and the raw argument scan is not
  // needed.
  qxhost::Output output(json, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
  output.SetFrame(frame);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (!subcommands[i]->parsed()) continue;
    const std::string name = commands[i]->Name();
    try {
      // Taken before any session is opened, so a plug-in that fails to load cannot stop a command
      // that may not need it.
      if (!commands[i]->NeedsSession()) return ToInt(commands[i]->RunWithoutSession(pluginPath, output));
      // Created inside the try, so a load failure is reported like any other. If the command
      // throws, the session is destroyed before the handler prints the failure.
      qxhost::PluginSession session(pluginPath, std::cerr);
      output.SetPluginVersion(PluginVersion(session));
      return ToInt(commands[i]->Run(session, output));
    } catch (const qxhost::HostFailure& e) {
      output.Failure(name, e.Code(), e.Sentence(), e.what(), e.Kind());
      // The failure carries its own exit kind, so the process exits with the code chosen where the
      // failure arose.
      return ToInt(e.Kind());
    } catch (const std::bad_alloc&) {
      output.Failure(name, E_OUTOFMEMORY, "", "qxhost ran out of memory", qxtools::ExitCode::kInternal);
      return ToInt(qxtools::ExitCode::kInternal);
    } catch (const std::exception& e) {
      output.Failure(name, E_FAIL, "qxhost failed unexpectedly; please report the text that follows.", e.what(),
                     qxtools::ExitCode::kInternal);
      return ToInt(qxtools::ExitCode::kInternal);
    }
  }
  // require_subcommand(1) already turns a missing command into a parse error, so this return only
  // completes the function.
  return ToInt(qxtools::ExitCode::kUsage);
}

}  // namespace

int main(int argc, char** argv) {
  int code = Run(argc, argv);
  // A result nobody could read is no success.
  std::string problem;
  if (!qxtools::CloseStandardOutput(problem)) {
    std::cerr << "qxhost: cannot write standard output: " << problem << '\n';
    // Replaces success only. A command that already returned another code, such as kRebootPending,
    // keeps it, since that says more to the caller.
    if (code == ToInt(qxtools::ExitCode::kOk)) code = ToInt(qxtools::ExitCode::kFileError);
  }
  return code;
}
