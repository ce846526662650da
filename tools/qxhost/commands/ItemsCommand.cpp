// qxhost items: the names of the items the expert reports.
#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/session/ItemChoice.h"

namespace qxhost {

namespace {

// Names are shown in the order QueryItemNames returns them, one per line in the text and as an
// array in the JSON.
class ItemsCommand final : public Command {
 public:
  const char* Name() const override { return "items"; }
  const char* Description() const override { return "the names of the items the expert reports"; }
  void Configure(CLI::App&) override {}

  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    const std::vector<std::string> names = QueryItemNames(session.Expert());
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    // An empty list is a failure and not an empty answer. Raising it before the output is built
    // means a script never gets an empty items array with a success code.
    if (names.empty()) ThrowNoItems();
    nlohmann::json body = Output::Envelope(Name());
    body["items"] = names;
    output.Result(body, text);
    return qxtools::ExitCode::kOk;
  }
};

}  // namespace

std::unique_ptr<Command> MakeItemsCommand() { return std::make_unique<ItemsCommand>(); }

}  // namespace qxhost
