// qxhost as a real process against the shipped plug-in and the simulated controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qxhost/QxhostProcess.h"

namespace {

using qxhosttest::ProcessResult;
using qxhosttest::QxhostProcess;

// Starts the qxhost program one or more times per test and compares exit code, standard output and
// standard error. RunJson is the usual way in: it adds --json, checks exit code and schema, and
// returns the parsed body, which ExpectError examines when a failure is expected. What the
// simulated controller answers is set through host_.Configure, which has to come before the run
// that is to see it. The fixture is built anew for each test, so host_ is not shared between
// tests.
constexpr const char kItem[] = "275aa763-ed7c-4e55-8df9-89dab3868dd6";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The entry of the "properties" array for a tag, or null.
nlohmann::json Entry(const nlohmann::json& body, const std::string& tag) {
  // The first entry with the tag wins and is returned as a copy. A body without "properties" makes
  // at() throw, which fails the test.
  for (const nlohmann::json& entry : body.at("properties")) {
    if (entry.at("tag") == tag) return entry;
  }
  // Callers that keep the result in a const variable assert is_object() first, because indexing a
  // const null throws.
  return nullptr;
}

class QxhostCommandLine : public ::testing::Test {
 protected:
  // Runs with --json and checks the envelope every JSON answer carries.
  nlohmann::json RunJson(std::vector<std::string> args, int expectedExit = 0) {
    // `args` is a copy, so a caller can use its own list again for a run in text form. The option
    // goes in front, which also works when the list is empty.
    args.insert(args.begin(), "--json");
    const ProcessResult run = host_.Run(args);
    EXPECT_EQ(run.exitCode, expectedExit) << run.out << run.err;
    const nlohmann::json body = run.Json();
    // value() throws on anything but an object, so the schema is read only from one.
    if (body.is_object()) {
      EXPECT_EQ(body.value("schema", ""), "qxhost/2");
    }
    return body;
  }

  // The assertion leaves only this helper, and the calling test goes on. It has to come first,
  // because reading a missing key of a const object with [] is undefined.
  static void ExpectError(const nlohmann::json& body, const char* hresult, const char* name) {
    ASSERT_TRUE(body.contains("error")) << body.dump();
    EXPECT_EQ(body["error"].value("hresult", ""), hresult);
    EXPECT_EQ(body["error"].value("name", ""), name);
    EXPECT_FALSE(body["error"].value("message", "").empty());
  }

  QxhostProcess host_;
};

TEST_F(QxhostCommandLine, HelpListsEveryCommandAndTheExitCodes) {
  const ProcessResult run = host_.Run({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* text : {"info", "items", "props", "selftest", "status", "watch", "--json", "--plugin", "Exit codes",
                           "usage error", "cannot be loaded", "item not found", "refused", "reboot"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Contains(run.out, text));
  }
}

TEST_F(QxhostCommandLine, EveryCommandAnswersWithOneJsonDocumentNamingIt) {
  // `watch` is not in this list, since it prints one document per sample.
  for (const char* command : {"info", "items", "props", "selftest", "status"}) {
    SCOPED_TRACE(command);
    const nlohmann::json body = RunJson({command});
    EXPECT_EQ(body.value("command", ""), command);
    EXPECT_FALSE(body.contains("error"));
  }
}

TEST_F(QxhostCommandLine, InfoShowsTheExpertsIdentity) {
  const nlohmann::json body = RunJson({"info"});
  const nlohmann::json& expert = body.at("expert");
  EXPECT_EQ(expert.value("id", ""), "{57E08BAA-E6F6-4546-A2F3-5193FEF2E1E9}");
  EXPECT_EQ(expert.value("name", ""), "QX-CONTROLLER");
  EXPECT_EQ(expert.value("version", ""), "21.8");
  EXPECT_EQ(expert.value("programmatic_name", ""), "qx-controller");

  const ProcessResult text = host_.Run({"info"});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_TRUE(Contains(text.out, "name:              QX-CONTROLLER")) << text.out;
}

TEST_F(QxhostCommandLine, ItemsListsTheController) {
  // The whole array is compared, so a second or repeated item would fail as well.
  EXPECT_EQ(RunJson({"items"}).at("items"), nlohmann::json::array({kItem}));
  const ProcessResult text = host_.Run({"items"});
  EXPECT_EQ(text.out, std::string(kItem) + "\n");
}

TEST_F(QxhostCommandLine, PropsShowsTypedValuesNamesUnitsListsAndUnprovidedValues) {
  const nlohmann::json body = RunJson({"props"});
  // No item was named on the command line, so this also shows which one the tool picks by itself.
  EXPECT_EQ(body.value("item", ""), kItem);
  struct Expected {
    const char* tag;
    const char* name;
    const char* type;
    nlohmann::json value;
  };
  const Expected plain[] = {
      {"0x01004000", "manufacturer", "string", "Qxonic"},
      {"0x01006000", "model name", "string", "QX C-7200"},
      {"0x0102F000", "firmware version", "string", "21.8.0f158"},
      {"0x0104A000", "firmware files accepted", "bool", true},
      {"0x0102A000", "host constant 0x0102A000", "int32", -500},
      {"0x01037000", "host constant 0x01037000", "uint32", 0x00150005},
  };
  for (const Expected& row : plain) {
    SCOPED_TRACE(row.tag);
    const nlohmann::json entry = Entry(body, row.tag);
    ASSERT_TRUE(entry.is_object());
    // A null `name` stands for JSON null. The branch keeps the null pointer away from the string
    // constructor, which must not be given one.
    EXPECT_EQ(entry["name"], row.name ? nlohmann::json(row.name) : nlohmann::json(nullptr));
    EXPECT_EQ(entry.value("type", ""), row.type);
    EXPECT_EQ(entry["value"], row.value);
  }

  // Every tag the item publishes has a name.
  for (const nlohmann::json& entry : body.at("properties")) {
    EXPECT_TRUE(entry["name"].is_string()) << entry.dump();
  }
  const nlohmann::json guids = Entry(body, "0x01022000");
  ASSERT_TRUE(guids.is_object());
  EXPECT_EQ(guids["elements"][0]["value"], "{62D12178-F446-44B6-8100-2EC8A1E93861}");
  // The sensors' further values are placeholders the controller never fills.
  const nlohmann::json further = Entry(body, "0x01066000");
  ASSERT_TRUE(further.is_object());
  // A placeholder reads as JSON null here and as "not provided" in the text below.
  EXPECT_EQ(further["elements"][0]["value"], nullptr);

  const nlohmann::json records = Entry(body, "0x1C00F000");
  ASSERT_TRUE(records.is_object());
  EXPECT_EQ(records.value("unit", ""), "bytes");
  EXPECT_TRUE(records.value("list", false));
  // Stops the test before elements[1] is read from a shorter list.
  ASSERT_EQ(records.at("elements").size(), 2u);
  EXPECT_EQ(records["elements"][1].value("tag", ""), "0x1C00F001");
  // The default of 0 differs from the expected 1, so a missing index fails too. Index 1 belongs to
  // the base tag plus 1.
  EXPECT_EQ(records["elements"][1].value("index", 0), 1);
  // 62514774 * 1024 is 64015128576, far below 2^53, so the double holds it exactly and can be
  // compared for equality.
  EXPECT_EQ(records["elements"][1]["value"], 62514774.0 * 1024.0);

  const ProcessResult text = host_.Run({"props"});
  EXPECT_EQ(text.exitCode, 0);
  // Each fragment is searched for on its own, so their order is not tested. The spaces are part of
  // the match and fix the column widths.
  for (const char* line :
       {"0x01006000  model name", "0x0102E000  sensor reading              list       1 element",
        "  [0]                                   double     47", "double     not provided", "bytes"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(Contains(text.out, line)) << text.out;
  }
}

// One missing tag among found ones is no failure: the exit code stays 0 and the tag is listed
// under "missing", padded to eight digits. The next test has the opposite case, where no tag asked
// for is found and the exit code is 5.
TEST_F(QxhostCommandLine, PropsWithTagsShowsThoseAndNamesTheMissingOnes) {
  const nlohmann::json body =
      RunJson({"props", kItem, "--tag", "0x01006000", "--tag", "0x01065000", "--tag", "0x7000"});
  ASSERT_EQ(body.at("properties").size(), 2u);
  EXPECT_EQ(Entry(body, "0x01006000")["value"], "QX C-7200");
  EXPECT_EQ(Entry(body, "0x01065000")["elements"][0]["value"], "CPU Temp");
  EXPECT_EQ(body.at("missing"), nlohmann::json::array({"0x00007000"}));
}

TEST_F(QxhostCommandLine, RefusedAndMissingRequestsGiveTheirHResultAndExitCode) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* hresult;
    const char* hresultName;
  };
  // Exit code 2 stands for a faulty command line, 4 for an unknown item and 5 for a refusal. The
  // two large counts are the first values that no longer fit: 18446744073709551616 is 2^64 and
  // 4294967296 is 2^32.
  const Case cases[] = {
      {"only unpublished tags", {"props", "--tag", "0x7000"}, 5, "0x80040371", "QX_E_NOT_FOUND"},
      {"unknown item", {"props", "no-such-item"}, 4, "0x80040375", "QX_E_ITEM_NOT_EXIST"},
      {"unknown item for status", {"status", "no-such-item"}, 4, "0x80040375", "QX_E_ITEM_NOT_EXIST"},
      {"unknown option", {"props", "--colour"}, 2, "0x80070057", "E_INVALIDARG"},
      {"no command", {}, 2, "0x80070057", "E_INVALIDARG"},
      {"tag that is no number", {"props", "--tag", "sensor"}, 2, "0x80070057", "E_INVALIDARG"},
      {"negative interval", {"watch", "--interval", "-1"}, 2, "0x80070057", "E_INVALIDARG"},
      {"negative count of runs", {"history", "--last", "-1"}, 2, "0x80070057", "E_INVALIDARG"},
      {"count of runs beyond 64 bits", {"history", "--last", "18446744073709551616"}, 2, "0x80070057", "E_INVALIDARG"},
      {"count of runs with a unit", {"history", "--last", "5x"}, 2, "0x80070057", "E_INVALIDARG"},
      {"negative count of samples", {"watch", "--count", "-1"}, 2, "0x80070057", "E_INVALIDARG"},
      {"count of samples beyond 32 bits", {"watch", "--count", "4294967296"}, 2, "0x80070057", "E_INVALIDARG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json body = RunJson(c.args, c.exitCode);
    ExpectError(body, c.hresult, c.hresultName);
    // The same failure in text goes to standard error with the hex code and name.
    const ProcessResult text = host_.Run(c.args);
    EXPECT_EQ(text.exitCode, c.exitCode);
    // A failure must leave standard output empty, so that a caller reading it never takes an error
    // for data.
    EXPECT_TRUE(text.out.empty()) << text.out;
    EXPECT_TRUE(Contains(text.err, std::string(c.hresult) + " " + c.hresultName)) << text.err;
  }
}

TEST_F(QxhostCommandLine, APluginThatCannotBeLoadedIsReportedWithTheLoadersText) {
  // The command line is spelled out with its own --plugin, because the point is a path at which no
  // plug-in exists.
  const ProcessResult run = host_.RunRaw({"--json", "--plugin", host_.Path("missing.so"), "info"});
  EXPECT_EQ(run.exitCode, 3);
  const nlohmann::json body = run.Json();
  ExpectError(body, "0x80004005", "E_FAIL");
  // The general E_FAIL says nothing about the cause, so the detail has to name the file.
  EXPECT_TRUE(Contains(body["error"].value("detail", ""), "missing.so")) << body.dump();
}

TEST_F(QxhostCommandLine, WithoutAControllerThereAreNoItemsAndItemCommandsSayWhy) {
  // The fault makes opening the controller fail while the driver library itself can still be
  // loaded, which is the difference the message has to express.
  host_.Configure("[faults]\nQXCNTDRV_openController = -26937\n");
  // Having no item is a failure for each of these, also for `items` and `props --all`, which could
  // have answered with an empty list. The count of 1 gives `watch` an end of its own.
  const std::vector<std::string> commands[] = {{"items"},    {"props"},  {"props", "--all"},
                                               {"selftest"}, {"status"}, {"watch", "--count", "1"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    const nlohmann::json body = RunJson(command, 4);
    ExpectError(body, "0x80040375", "QX_E_ITEM_NOT_EXIST");
    EXPECT_TRUE(Contains(body["error"].value("message", ""), "libqxcntdrv.so.1 was found but reports no controller"))
        << body.dump();
  }
}

TEST_F(QxhostCommandLine, WithoutADriverThereAreNoItemsAndTheAdviceSaysToInstallIt) {
  // Only the lock service, which the plug-in links; no driver.
  const std::string loaderPath = QXHOST_SIMULATOR_DIR;
  // The macro holds folders separated by colons, and this keeps what follows the first colon:
  // "a:b" becomes "b". The driver's folder therefore has to stay first in the list.
  host_.SetLoaderPath(loaderPath.substr(loaderPath.find(':') + 1));
  for (const std::vector<std::string>& command : {std::vector<std::string>{"items"}, {"props"}}) {
    SCOPED_TRACE(command.front());
    const nlohmann::json body = RunJson(command, 4);
    ExpectError(body, "0x80040375", "QX_E_ITEM_NOT_EXIST");
    // HRESULT and exit code are the same as for a driver without a controller; only the message
    // tells the two apart.
    EXPECT_TRUE(Contains(body["error"].value("message", ""), "No controller driver found")) << body.dump();
  }
}

TEST_F(QxhostCommandLine, SelfTestReportsTheDriversResult) {
  struct Case {
    const char* name;
    const char* driverResult;
    int exitCode;
    const char* hresult;
  };
  // The driver's 0 passes. With -26937 the test ran and failed, which gives exit code 9 and
  // "passed": false beside the error. With -26932 no test was run, so the answer is exit code 5
  // and has no "passed" at all.
  const Case cases[] = {
      {"passes", "0", 0, "0x00000000"},
      {"fails in the controller", "-26937", 9, "0x80004005"},
      {"not supported", "-26932", 5, "0x80004001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result has to be in place before the run, so each row writes its own configuration
    // first.
    host_.Configure(std::string("[selftest]\nresult = ") + c.driverResult + "\n");
    const nlohmann::json body = RunJson({"selftest", "--mode", "3"}, c.exitCode);
    if (c.exitCode == 0) {
      EXPECT_EQ(body.value("passed", false), true);
      EXPECT_EQ(body.value("hresult", ""), c.hresult);
      EXPECT_EQ(body.value("mode_run", 0u), 3u);
    } else {
      EXPECT_EQ(body["error"].value("hresult", ""), c.hresult);
      // A test that ran and failed says so; one the item turned down is no verdict.
      EXPECT_EQ(body.contains("passed"), c.exitCode == 9) << body.dump();
      if (body.contains("passed")) {
        EXPECT_FALSE(body.value("passed", true));
      }
    }
  }
}

TEST_F(QxhostCommandLine, StatusShowsTheIdleStateByNumberAndName) {
  // RunJson already adds --json, so the second round passes it twice, before and after the
  // command, and both have to be accepted. With --exit-code the idle state still ends with 0.
  for (const char* flag : {"--exit-code", "--json"}) {
    SCOPED_TRACE(flag);
    const nlohmann::json body = RunJson({"status", flag});
    EXPECT_EQ(body.value("state", 0), 2);
    EXPECT_EQ(body.value("state_name", ""), "idle");
    EXPECT_EQ(body.value("progress", 0), -1);
    // The default "x" makes a missing message fail, where an empty default would hide it.
    EXPECT_EQ(body.value("message", "x"), "");
  }
  const ProcessResult text = host_.Run({"status"});
  EXPECT_TRUE(Contains(text.out, "state:    2 (idle)")) << text.out;
}

TEST_F(QxhostCommandLine, WatchRereadsTheSensorsOnceASample) {
  // A reading of 85 differs from the 47 the props test sees without any configuration, so the
  // samples must come from the values set here.
  host_.Configure("[u32]\n0x20013100 = 85\n0x20044C00 = 2\n");
  // RunJson does not fit here, because the output is several documents, one to a line. An interval
  // of 0 avoids waiting, and the count ends the run.
  const ProcessResult run = host_.Run({"watch", "--json", "--interval", "0", "--count", "3"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<nlohmann::json> samples;
  std::size_t start = 0;
  // Cuts the output at each line feed. Text after the last one is dropped, so a final sample
  // without its line feed would leave two samples and fail the count below.
  for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
    samples.push_back(nlohmann::json::parse(run.out.substr(start, end - start)));
  }
  ASSERT_EQ(samples.size(), 3u) << run.out;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(samples[i].value("schema", ""), "qxhost/2");
    // Samples are numbered from 1, the loop from 0.
    EXPECT_EQ(samples[i].value("sample", 0u), i + 1);
    const nlohmann::json expected = {{"index", 0}, {"name", "CPU Temp"}, {"reading", 85.0}, {"state", 3}};
    // Whole arrays are compared, so a further sensor or an extra key in the entry would fail too.
    EXPECT_EQ(samples[i].at("sensors"), nlohmann::json::array({expected}));
  }
}

TEST_F(QxhostCommandLine, PropsAllCollectsEveryItemsBag) {
  const nlohmann::json body = RunJson({"props", "--all"});
  ASSERT_EQ(body.at("items").size(), 1u);
  EXPECT_EQ(body["items"][0].value("item", ""), kItem);
  EXPECT_FALSE(body["items"][0].at("properties").empty());
}

}  // namespace
