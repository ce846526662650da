// qxhost: a small host that loads the plug-in and asks it what a host asks.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "tools/qxhost/Commands.h"
#include "tools/qxhost/HResultText.h"
#include "tools/qxhost/HostFailure.h"
#include "tools/qxhost/PluginSession.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int ReportFailure(HRESULT hr, const std::string& step, bool json) {
  const qxhost::HResultText text = qxhost::DescribeHResult(hr);
  if (json) {
    std::cout << nlohmann::json{{"error",
                                 {{"hresult", qxhost::HexOf(hr)},
                                  {"name", text.name},
                                  {"meaning", text.meaning},
                                  {"step", step}}}}
                     .dump(2)
              << "\n";
  }
  std::cerr << "qxhost: " << qxhost::HexOf(hr) << " " << text.name << ": " << text.meaning << " (" << step << ")\n";
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Loads the controller expert plug-in and queries it as a host does."};
  app.footer("Exit codes: 0 success, 1 a plug-in call or loading failed, 2 usage error.");
  std::string pluginPath = qxhost::DefaultPluginPath();
  bool json = false;
  app.add_option("--plugin", pluginPath, "path of the plug-in library")->capture_default_str();
  app.add_flag("--json", json, "print results as JSON");
  CLI::App* info = app.add_subcommand("info", "the expert's identity: id, name, version, programmatic name");
  CLI::App* items = app.add_subcommand("items", "the names of the items the expert reports");
  app.require_subcommand(1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }

  try {
    qxhost::PluginSession session(pluginPath);
    if (info->parsed()) {
      const qxhost::ExpertIdentity identity = qxhost::QueryIdentity(session.Expert());
      std::cout << (json ? qxhost::ToJson(identity).dump(2) + "\n" : qxhost::ToText(identity));
    } else if (items->parsed()) {
      const std::vector<std::string> names = qxhost::QueryItemNames(session.Expert());
      if (json) {
        std::cout << nlohmann::json{{"items", names}}.dump(2) << "\n";
      } else if (names.empty()) {
        std::cout << "no items\n";
      } else {
        for (const std::string& name : names) std::cout << name << "\n";
      }
    }
    return 0;
  } catch (const qxhost::HostFailure& e) {
    return ReportFailure(e.Code(), e.what(), json);
  } catch (const std::exception& e) {
    return ReportFailure(E_FAIL, e.what(), json);
  }
}
