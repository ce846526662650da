// qxfw: writes and inspects controller firmware files.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <new>

#include "tools/qxfw/ExamineFileCommand.h"
#include "tools/qxfw/ExitCode.h"
#include "tools/qxfw/PackCommand.h"
#include "tools/qxfw/ToolError.h"

namespace {

using qxfwtool::ExitCode;
using qxfwtool::ToInt;

CLI::Validator NonEmptyText() {
  return CLI::Validator([](std::string& text) { return text.empty() ? std::string("must not be empty") : ""; }, "TEXT");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"qxfw: write and inspect controller firmware files (.bin)"};
  app.footer(qxfwtool::kExitCodeHelp);
  app.require_subcommand(1);

  qxfwtool::PackOptions pack;
  CLI::App* packCommand = app.add_subcommand("pack", "write a firmware file with one image section");
  packCommand->add_option("--payload", pack.payloadPath, "file holding the image section's payload")->required();
  packCommand->add_option("--format", pack.fileFormat, "FileFormat number (the controller accepts 3 and 4)")
      ->required();
  packCommand->add_option("--model", pack.model, "SupportedModelList: the one model the file is for")
      ->required()
      ->check(NonEmptyText());
  packCommand->add_option("--version", pack.version, "PackageVersion, e.g. 21.8.0f158")
      ->required()
      ->check(NonEmptyText());
  packCommand->add_option("--target", pack.target, "HardwareTarget of the section")
      ->capture_default_str()
      ->check(NonEmptyText());
  packCommand->add_option("-o,--output", pack.outputPath, "the firmware file to write; - for standard output")
      ->required();
  packCommand->add_flag("--force", pack.force, "replace an existing output file");

  qxfwtool::ExamineOptions inspect;
  std::string model;
  CLI::App* inspectCommand = app.add_subcommand("inspect",
                                                "show a firmware file's header, sections and checksum; with --model, "
                                                "whether the controller would accept it");
  inspectCommand->add_option("file", inspect.path, "the firmware file")->required();
  CLI::Option* modelOption =
      inspectCommand->add_option("--model", model, "the controller's model name: judge the file as it would");
  inspectCommand->add_option("--installed", inspect.installed, "the installed firmware version")->needs(modelOption);
  inspectCommand->add_flag("--force", inspect.force, "judge as a forced update")->needs(modelOption);
  inspectCommand->add_flag("--json", inspect.json, "print one JSON object");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? ToInt(ExitCode::kOk) : ToInt(ExitCode::kUsage);
  }

  try {
    if (packCommand->parsed()) return ToInt(qxfwtool::RunPack(pack, std::cout, std::cerr));
    if (modelOption->count() > 0) inspect.model = model;
    return ToInt(qxfwtool::RunExamine(inspect, std::cout));
  } catch (const qxfwtool::ToolError& e) {
    std::cerr << "qxfw: " << e.what() << "\n";
    return ToInt(e.Code());
  } catch (const std::bad_alloc&) {
    std::cerr << "qxfw: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "qxfw: " << e.what() << "\n";
  }
  return ToInt(ExitCode::kInternal);
}
