// qxhost info: the expert's identity.
#include "hostapi/BStr.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/output/TextFormat.h"

namespace qxhost {

namespace {

// One helper serves the three text getters, which share a signature and are passed as member
// pointers. The holder keeps the BSTR until the UTF-8 copy is made, and step names the call in the
// failure.
std::string TextOf(ItqSysExpert* expert, HRESULT (ItqSysExpertInfo::*get)(BSTR*), const char* step) {
  hostapi::BStrHolder text;
  Check((expert->*get)(text.put()), step);
  return qx::util::ToUtf8(text.get());
}

// Needs only the expert and no item, so it has no options and works the same however many items
// there are.
class InfoCommand final : public Command {
 public:
  const char* Name() const override { return "info"; }
  const char* Description() const override { return "the expert's identity: id, name, version, programmatic name"; }
  void Configure(CLI::App&) override {}

  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    ItqSysExpert* expert = session.Expert();
    GUID id{};
    // The id is a GUID and not a string, so it is read directly and turned into text by GuidText.
    // All four reads come before any output, so a failed one leaves no partial identity behind.
    Check(expert->GetExpertId(&id), "GetExpertId");
    const std::string name = TextOf(expert, &ItqSysExpertInfo::GetExpertName, "GetExpertName");
    const std::string version = TextOf(expert, &ItqSysExpertInfo::GetExpertVersion, "GetExpertVersion");
    const std::string programmatic =
        TextOf(expert, &ItqSysExpertInfo::GetExpertProgrammaticName, "GetExpertProgrammaticName");

    nlohmann::json body = Output::Envelope(Name());
    body["plugin"] = session.Path();
    body["expert"] = {{"id", GuidText(id)}, {"name", name}, {"version", version}, {"programmatic_name", programmatic}};
    output.Result(body, "plugin:            " + session.Path() + "\nid:                " + GuidText(id) +
                            "\nname:              " + name + "\nversion:           " + version +
                            "\nprogrammatic name: " + programmatic + "\n");
    return qxtools::ExitCode::kOk;
  }
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand() { return std::make_unique<InfoCommand>(); }

}  // namespace qxhost
