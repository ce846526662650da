// The contract scripts rely on, through the real tools: each case's exit status,
// and every JSON document it prints valid against the published schema, naming
// the same exit status the process ends with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/qxhost/QxhostProcess.h"

namespace {

using qxhosttest::ProcessResult;
using qxhosttest::QxhostProcess;

// These arrays are compared by address: the tests choose Run or RunProgram with row.program ==
// kQxhost. A row therefore has to name kQxhost itself; the same path spelled as a literal could be
// taken for another program.
constexpr const char kQxhost[] = QXHOST_PATH;
constexpr const char kQxfw[] = QXFW_PATH;
constexpr const char kModel[] = "QX C-7200";
constexpr const char kInstalled[] = "21.8.0f158";
// Written before each row's own settings. It ends inside [firmware], so a row's text has to open
// with a section header, or its keys would land in that section.
constexpr const char kQuickWrite[] = "[firmware]\nduration_ms = 0\nmagic = \"\"\n";

// One run of a tool and what must come of it. The name becomes part of the gtest name, so it must
// be unique and hold only letters, digits and underscores.
struct ContractCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;  // @new @same @other @cut @junk @missing @dir @big: files SetUp makes
  int exitCode;
  const char* expect = "";  // text the compact JSON must hold
  const char* config = "";  // simulator settings after kQuickWrite
  bool update = false;      // begins an update: root only without the marker file
  bool noDriver = false;    // the loader finds no controller driver
};

const ContractCase kCases[] = {
    {"info", kQxhost, {"--json", "info"}, 0, "\"programmatic_name\""},
    {"items", kQxhost, {"--json", "items"}, 0, "\"plugin_version\""},
    {"props", kQxhost, {"--json", "props"}, 0, "\"properties\""},
    {"props_all", kQxhost, {"--json", "props", "--all"}, 0},
    {"props_unpublished_tag", kQxhost, {"--json", "props", "--tag", "0x7000"}, 5, "QX_E_NOT_FOUND"},
    {"props_unknown_item", kQxhost, {"--json", "props", "no-such-item"}, 4, "\"item\":\"no-such-item\""},
    {"selftest", kQxhost, {"--json", "selftest"}, 0, "\"passed\":true"},
    {"selftest_fails", kQxhost, {"--json", "selftest"}, 9, "\"passed\":false", "[selftest]\nresult = -26937\n"},
    {"selftest_not_supported", kQxhost, {"--json", "selftest"}, 5, "E_NOTIMPL", "[selftest]\nresult = -26932\n"},
    {"status", kQxhost, {"--json", "status", "--exit-code"}, 0, "\"state_name\":\"idle\""},
    {"watch", kQxhost, {"--json", "watch", "--count", "2", "--interval", "0"}, 0, "\"sample\":2"},
    {"watch_interval_no_number",
     kQxhost,
     {"--json", "watch", "--interval", "abc"},
     2,
     "is not a number of seconds from 0 to 86400"},
    {"unknown_command", kQxhost, {"--json", "bogus"}, 2, "unknown command \\\"bogus\\\""},
    {"no_command", kQxhost, {"--json"}, 2, "the commands are info"},
    {"version", kQxhost, {"--json", "--version"}, 0, "\"plugin_version\":\"21.8\""},
    {"help", kQxhost, {"--json", "--help"}, 0, "Exit codes"},
    {"locks", kQxhost, {"--json", "locks"}, 0, "\"update_lock\""},
    {"history", kQxhost, {"--json", "history"}, 0, "\"runs\""},
    {"verify_nothing", kQxhost, {"--json", "verify"}, 0, "\"outcome\":\"nothing to verify\""},
    {"items_no_controller",
     kQxhost,
     {"--json", "items"},
     4,
     "was found but reports no controller",
     "[faults]\nQXCNTDRV_openController = -26937\n"},
    {"items_no_driver", kQxhost, {"--json", "items"}, 4, "No controller driver found", "", false, true},
    {"check_accepted", kQxhost, {"--json", "check", "@new"}, 0, "\"outcome\":\"accepted\""},
    {"check_skipped", kQxhost, {"--json", "check", "@same"}, 0, "\"name\":\"S_FALSE\",\"outcome\":\"skipped\""},
    {"check_other_model", kQxhost, {"--json", "check", "@other"}, 5, "QX_E_FW_WRONG_ITEM"},
    {"check_truncated", kQxhost, {"--json", "check", "@cut"}, 5, "-52012"},
    {"check_missing_file", kQxhost, {"--json", "check", "@missing"}, 8, "\"file\":\""},
    {"check_directory", kQxhost, {"--json", "check", "@dir"}, 8, "\"model\":\"QX C-7200\""},
    {"update_applied", kQxhost, {"--json", "update", "@new"}, 0, "\"file_version\":\"21.8.0f160\"", "", true},
    {"update_skipped", kQxhost, {"--json", "update", "@same"}, 0, "\"outcome\":\"skipped\"", "", true},
    {"update_other_model",
     kQxhost,
     {"--json", "update", "@other"},
     5,
     "\"installed_version\":\"21.8.0f158\"",
     "",
     true},
    {"update_truncated", kQxhost, {"--json", "update", "@cut"}, 5, "damaged or not a firmware file", "", true},
    {"update_not_firmware", kQxhost, {"--json", "update", "@junk"}, 5, "QX_E_FW_BAD_IMAGE", "", true},
    {"update_missing_file", kQxhost, {"--json", "update", "@missing"}, 8, "\"file\":\"", "", true},
    {"update_fails_in_state_5",
     kQxhost,
     {"--json", "update", "@new"},
     5,
     "\"outcome\":\"failed\"",
     "[firmware]\nresult = -26940\n",
     true},
    {"inspect_valid", kQxfw, {"inspect", "@new", "--json"}, 0, "\"file_format\":4"},
    {"inspect_accepted",
     kQxfw,
     {"inspect", "@new", "--model", kModel, "--installed", kInstalled, "--json"},
     0,
     "\"outcome\":\"accepted\""},
    {"inspect_skipped",
     kQxfw,
     {"inspect", "@same", "--model", kModel, "--installed", kInstalled, "--json"},
     0,
     "\"hresult\":\"0x00000001\",\"installed_version\""},
    {"inspect_refused", kQxfw, {"inspect", "@other", "--model", kModel, "--json"}, 5, "QX_E_FW_WRONG_ITEM"},
    {"inspect_truncated", kQxfw, {"inspect", "@cut", "--json"}, 5, "\"outcome\":\"invalid\""},
    // A header number the file does not hold as one: null, and the text beside it.
    {"inspect_not_firmware", kQxfw, {"inspect", "@junk", "--json"}, 5, "\"file_crc\":null,\"file_crc_text\":\"\""},
    {"inspect_number_as_text",
     kQxfw,
     {"inspect", "@text", "--json"},
     5,
     "\"file_format\":null,\"file_format_text\":\"four\""},
    {"inspect_missing_file", kQxfw, {"inspect", "@missing", "--json"}, 8, "\"kind\":\"file error\""},
    {"inspect_directory", kQxfw, {"inspect", "@dir", "--json"}, 8, "not a regular file"},
    {"inspect_oversized", kQxfw, {"inspect", "@big", "--json"}, 5, "\"kind\":\"refused\""},
    {"inspect_unparsable_installed",
     kQxfw,
     {"inspect", "@new", "--model", kModel, "--installed", "x", "--json"},
     2,
     "is not a firmware version"},
    {"inspect_unknown_option", kQxfw, {"inspect", "@new", "--colour", "--json"}, 2, "\"kind\":\"usage\""},
};

// Test names, not bytes, in the listing.
void PrintTo(const ContractCase& row, std::ostream* out) { *out << row.name; }

// Makes the firmware files afresh for every case, in the private folder of host_, and holds the
// helpers that turn a row into arguments and check its output. Nothing here calls GetParam, which
// lets LostOutput reuse it in a plain TEST_F.
class JsonContract : public ::testing::TestWithParam<ContractCase> {
 protected:
  // new.bin is the base that cut.bin and text.bin are derived from, so it has to be packed before
  // it is read back. No missing.bin is made, which is what @missing relies on. big.bin ends up at
  // 4294967297 bytes, a size that would read as 1 if cut to 32 bits.
  void SetUp() override {
    Pack("new", kModel, "21.8.0f160");
    Pack("same", kModel, kInstalled);
    Pack("other", "QX A-2", "21.8.0f160");
    std::ifstream whole(host_.Path("new.bin"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(host_.Path("cut.bin"), std::ios::binary) << bytes.substr(0, 20);
    std::ofstream(host_.Path("junk.bin"), std::ios::binary) << "not a firmware file\n";
    const std::string format = "FileFormat::4";
    const std::size_t at = bytes.find(format);
    // Without this check an npos would make substr throw below, instead of a plain test failure.
    ASSERT_NE(at, std::string::npos);
    // Swaps the 13 characters of FileFormat::4 for the 16 of FileFormat::four and keeps all that
    // follows, so that one number field holds a word.
    std::ofstream(host_.Path("text.bin"), std::ios::binary)
        << bytes.substr(0, at) + "FileFormat::four" + bytes.substr(at + format.size());
    std::filesystem::create_directory(host_.Path("dir.bin"));
    // Sparse: larger than any image's 32-bit byte count, without the disk space.
    std::filesystem::resize_file((std::ofstream(host_.Path("big.bin")), host_.Path("big.bin")),
                                 (std::uintmax_t{1} << 32) + 1);
  }

  // Packs with the real qxfw, so the files are what the tool itself produces. The ASSERT leaves
  // only Pack and SetUp runs on, but gtest does not start the test body after a fatal failure in
  // SetUp.
  void Pack(const std::string& name, const std::string& model, const std::string& version) {
    std::ofstream(host_.Path("payload"), std::ios::binary) << "image bytes";
    const ProcessResult run =
        host_.RunProgram(kQxfw, {"pack", "--payload", host_.Path("payload"), "--format", "4", "--model", model,
                                 "--version", version, "-o", host_.Path(name + ".bin"), "--force"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }

  std::vector<std::string> Arguments(const ContractCase& row) const {
    std::vector<std::string> args;
    for (const std::string& arg : row.args) {
      // @new becomes the path of new.bin in the private folder, which is why each placeholder's
      // name ends in .bin, the folder's too. A lone @ and all other arguments pass unchanged.
      args.push_back(arg.size() > 1 && arg[0] == '@' ? host_.Path(arg.substr(1) + ".bin") : arg);
    }
    return args;
  }

  // The schema's verdict on `out`, one line per problem; empty when valid.
  std::string SchemaProblems(const std::string& out) const {
    const std::string document = host_.Path("document.json");
    std::ofstream(document, std::ios::binary | std::ios::trunc) << out;
    const std::string report = host_.Path("validation.txt");
    // Standard output is redirected first and standard error then joined to it, so a Python
    // traceback lands in the report as well.
    const std::string command = "/usr/bin/python3 " + QxhostProcess::Quote(QX_VALIDATE_JSON) + " " +
                                QxhostProcess::Quote(QX_SCHEMA_DIR) + " " + QxhostProcess::Quote(document) + " >" +
                                QxhostProcess::Quote(report) + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(report);
    std::string problems((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the status decides. A validator that fails without printing still yields a text, since
    // an empty one would pass for valid.
    return status == 0 ? "" : problems.empty() ? "the validator failed" : problems;
  }

  QxhostProcess host_;
};

TEST_P(JsonContract, ExitStatusAndDocumentsMatchTheSchema) {
  const ContractCase& row = GetParam();
  if (row.update && geteuid() != 0 && access("/etc/qxonic/share/config.cdf", F_OK) != 0) {
    GTEST_SKIP() << "updates need root without the marker file";
  }
  host_.SetEnv("SYSLATCH_DIR", host_.Path("latch"));
  host_.Configure(std::string(kQuickWrite) + row.config);
  if (row.noDriver) {
    // Drops the first folder of the colon-separated path: /a:/b leaves /b. There has to be a
    // second entry, because without a colon npos + 1 wraps to 0 and the whole path stays.
    const std::string loaderPath = QXHOST_SIMULATOR_DIR;
    host_.SetLoaderPath(loaderPath.substr(loaderPath.find(':') + 1));
  }
  const std::vector<std::string> args = Arguments(row);
  const ProcessResult run = row.program == kQxhost ? host_.Run(args) : host_.RunProgram(row.program, args);
  EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
  // On empty output the loop below would run zero times and check no document.
  ASSERT_FALSE(run.out.empty()) << run.err;
  EXPECT_EQ(SchemaProblems(run.out), "") << run.out;

  std::string compact;
  std::size_t start = 0;
  // A new document starts where a brace stands first on a line, so a document may span lines as
  // long as its inner braces are indented. For watch, end is the newline after sample 1 and start
  // then the brace of sample 2; the last round sets end to the size, so start passes it and the
  // loop stops.
  for (std::size_t end; start < run.out.size(); start = end + 1) {
    // One document, or one a line for watch.
    end = run.out.find("\n{", start);
    if (end == std::string::npos) end = run.out.size();
    const nlohmann::json document = nlohmann::json::parse(run.out.substr(start, end - start), nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out;
    const nlohmann::json& status = document["exit_status"];
    // A document may leave its status null; one that names a status has to agree with the process.
    if (!status.is_null()) {
      EXPECT_EQ(status, row.exitCode) << document.dump();
    }
    // dump writes no spaces and sorts the keys, so a row can expect neighbours, such as hresult
    // directly followed by installed_version, whatever layout the tool printed.
    compact += document.dump();
  }
  EXPECT_NE(compact.find(row.expect), std::string::npos) << "no " << row.expect << " in\n" << compact;
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonContract, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LostOutputCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  int exitCode;
};

// Standard output on a full disk: the result never reaches its reader.
const LostOutputCase kLostOutputCases[] = {
    {"qxhost_props", kQxhost, {"props"}, 8},
    {"qxhost_props_json", kQxhost, {"--json", "props"}, 8},
    {"qxhost_update", kQxhost, {"update", "@new"}, 8},
    {"qxhost_failure_keeps_its_code", kQxhost, {"--json", "props", "--tag", "0x7000"}, 5},
    {"qxfw_inspect", kQxfw, {"inspect", "@new"}, 8},
    {"qxfw_inspect_json", kQxfw, {"inspect", "@new", "--json"}, 8},
};

// Takes over SetUp's files; its one test loops over the rows itself, so they are packed once for
// all of them.
class LostOutput : public JsonContract {};

TEST_F(LostOutput, AFullStandardOutputIsAFailure) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  host_.Configure(kQuickWrite);
  host_.SetEnv("SYSLATCH_DIR", host_.Path("latch"));
  host_.SetStandardOutput("/dev/full");
  for (const LostOutputCase& row : kLostOutputCases) {
    SCOPED_TRACE(row.name);
    // qxfw inspect ends in @new too, hence the check of the program. A row that may not update
    // here is passed over and the others still run.
    const bool update = row.args.back() == "@new" && row.program == kQxhost;
    if (update && geteuid() != 0 && access("/etc/qxonic/share/config.cdf", F_OK) != 0) continue;
    std::vector<std::string> args;
    for (const std::string& arg : row.args) args.push_back(arg == "@new" ? host_.Path("new.bin") : arg);
    const ProcessResult run = row.program == kQxhost ? host_.Run(args) : host_.RunProgram(row.program, args);
    // Lost output turns a success into the tool's file error, 8 or 3, while a run that had already
    // failed keeps its own 5.
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_NE(run.err.find("cannot write standard output"), std::string::npos) << run.err;
  }
}

}  // namespace
