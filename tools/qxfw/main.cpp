// qxfw: writes and inspects controller firmware files.
#include <CLI/CLI.hpp>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

#include "tools/common/ExitCode.h"
#include "tools/common/FileNameText.h"
#include "tools/common/ToolEnvelope.h"
#include "tools/qxfw/ExamineFileCommand.h"
#include "tools/qxfw/PackCommand.h"
#include "tools/qxfw/ToolError.h"

namespace {

// CLI11 reads an empty returned string as "valid", so the message itself marks the failure. Giving
// --model "" therefore stops at parsing, before a command runs.
CLI::Validator NonEmptyText() {
  return CLI::Validator([](std::string& text) { return text.empty() ? std::string("must not be empty") : ""; }, "TEXT");
}

// --json may sit where parsing failed before reaching it.
bool AskedForJson(int argc, char** argv) {
  // Starts at 1 to pass over the program name. Only the exact word counts, wherever it stands,
  // even as the value of another option.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) return true;
  }
  return false;
}

// With --json a failure is a document too, so a script reads one shape whatever happened.
void PrintFailure(const qxtools::DocumentFrame& frame, const char* command, const std::string& file,
                  const std::string& message, qxtools::ExitCode code) {
  // A null command must become JSON null here, because building a JSON string from a null pointer
  // is undefined.
  nlohmann::json body = {{"command", command == nullptr ? nlohmann::json() : nlohmann::json(command)},
                         {"error", {{"message", message}, {"kind", qxtools::ExitCodeKind(code)}}}};
  // The key is left out, not set to "", when no file is known, as after a parsing error.
  if (!file.empty()) body["file"] = qxtools::FileNameText(file);
  // The replace handler puts U+FFFD where the message is not valid UTF-8. The default handler
  // would throw, and this runs inside catch blocks.
  std::cout << frame.Framed(std::move(body), ToInt(code)).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
            << '\n';
}

int Run(int argc, char** argv) {
  const qxtools::ToolIdentity tool = qxtools::IdentifyTool("qxfw");
  // Built before parsing, because a parsing failure is printed in the same frame.
  const qxtools::DocumentFrame frame(qxfwtool::kSchema, tool, qxtools::ArgumentsOf(argc, argv));
  CLI::App app{"qxfw: write and inspect controller firmware files (.bin)"};
  app.footer(qxtools::ExitCodeHelp(qxtools::Tool::kQxfw));
  app.set_version_flag("--version", qxtools::VersionLine(tool), "print qxfw's version and build");
  // Exactly one subcommand gets through parsing. The code after it relies on this when it takes
  // "not pack" to mean inspect.
  app.require_subcommand(1);

  // CLI11 keeps references to these fields and fills them during parse, so the options must
  // outlive the app.parse call.
  qxfwtool::PackOptions pack;
  CLI::App* packCommand = app.add_subcommand("pack", "write a firmware file with one image section");
  packCommand->add_option("--payload", pack.payloadPath, "file holding the image section's payload")->required();
  packCommand->add_option("--format", pack.fileFormat, "FileFormat number (the controller accepts 3 and 4)")
      ->required();
  packCommand->add_option("--model", pack.model, "SupportedModelList: the one model the file is for")
      ->required()
      ->check(NonEmptyText());
  // Belongs to pack alone: "qxfw --version" prints the build, while "qxfw pack --version
  // 21.8.0f158" sets the package version.
  packCommand->add_option("--version", pack.version, "PackageVersion, e.g. 21.8.0f158")
      ->required()
      ->check(NonEmptyText());
  packCommand->add_option("--target", pack.target, "HardwareTarget of the section")
      ->capture_default_str()
      ->check(NonEmptyText());
  packCommand->add_option("-o,--output", pack.outputPath, "the firmware file to write; - for standard output")
      ->required();
  packCommand->add_flag("--force", pack.force,
                        "replace an existing output file, or write into an existing device or FIFO");

  qxfwtool::ExamineOptions inspect;
  // Parsed into a local first. It reaches inspect.model only if the option was given, so leaving
  // out --model keeps that field at its default.
  std::string model;
  CLI::App* inspectCommand = app.add_subcommand("inspect",
                                                "show a firmware file's header, sections and checksum; with --model, "
                                                "whether the controller would accept it");
  inspectCommand->add_option("file", inspect.path, "the firmware file")->required();
  CLI::Option* modelOption =
      inspectCommand->add_option("--model", model, "the controller's model name: judge the file as it would");
  // needs() makes parsing fail when --installed comes without --model, since it only matters to
  // the verdict for a model.
  inspectCommand->add_option("--installed", inspect.installed, "the installed firmware version")->needs(modelOption);
  inspectCommand->add_flag("--force", inspect.force, "judge as a forced update")->needs(modelOption);
  CLI::Option* keyOption = inspectCommand->add_option(
      "--key", inspect.key, "a public key file of the signing tool: judge the file's signature against it");
  // The default signature path is not filled in here; the field is changed only by an explicit
  // option.
  inspectCommand->add_option("--signature", inspect.signature, "the file's detached signature (default: FILE.minisig)")
      ->needs(keyOption);
  inspectCommand->add_flag("--json", inspect.json, "print one JSON object (schema \"qxfw/2\"), failures included");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help and --version, with exit code 0. Those are successes and must
    // not produce an error document.
    const bool failed = e.get_exit_code() != 0;
    if (failed && AskedForJson(argc, argv)) {
      // parsed() shows how far parsing came. With a mistyped or absent subcommand neither is set,
      // and the document carries a null command.
      PrintFailure(frame,
                   inspectCommand->parsed() ? "inspect"
                   : packCommand->parsed()  ? "pack"
                                            : nullptr,
                   "", e.what(), qxtools::ExitCode::kUsage);
    }
    // Prints the help, version or error text and returns CLI11's own number. Any number but 0 is
    // folded into kUsage, so callers see only the documented codes.
    const int code = app.exit(e);
    return code == 0 ? ToInt(qxtools::ExitCode::kOk) : ToInt(qxtools::ExitCode::kUsage);
  }

  const char* command = packCommand->parsed() ? "pack" : "inspect";
  // The file a failure is about: the one being written for pack, the one being read for inspect.
  const std::string file = packCommand->parsed() ? pack.outputPath : inspect.path;
  // With --json a failure goes out twice, as a document on standard output and as a line on
  // standard error. The flag belongs to inspect, so a pack failure caught here gives the line
  // only.
  auto fail = [&](const std::string& message, qxtools::ExitCode code) {
    if (inspect.json) PrintFailure(frame, command, file, message, code);
    std::cerr << "qxfw: " << message << "\n";
    return ToInt(code);
  };
  try {
    if (packCommand->parsed()) return ToInt(qxfwtool::RunPack(pack, std::cout, std::cerr));
    // Tests whether the option was present, not what it holds.
    if (modelOption->count() > 0) inspect.model = model;
    return ToInt(qxfwtool::RunExamine(inspect, frame, std::cout));
  } catch (const qxfwtool::ToolError& e) {
    // A ToolError brings its own exit code, while the handlers below settle for kInternal. The
    // general std::exception handler must stay last, or it would catch bad_alloc first.
    return fail(e.what(), e.Code());
  } catch (const std::bad_alloc&) {
    return fail("out of memory", qxtools::ExitCode::kInternal);
  } catch (const std::exception& e) {
    return fail(e.what(), qxtools::ExitCode::kInternal);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Run returns its status instead of exiting, so standard output can still be closed and checked
  // after the last write.
  int code = Run(argc, argv);
  // A report nobody could read is no success.
  std::string problem;
  if (!qxtools::CloseStandardOutput(problem)) {
    std::cerr << "qxfw: cannot write standard output: " << problem << '\n';
    // Only a success is turned into a file error. If Run already failed, say with kUsage, that
    // first cause stays the exit status.
    if (code == ToInt(qxtools::ExitCode::kOk)) code = ToInt(qxtools::ExitCode::kFileError);
  }
  return code;
}
