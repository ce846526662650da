// qxfw inspect --model, qxhost check and qxhost update against the simulated
// controller, over every file of the acceptance table: the two tools that
// judge a file predict what the real update does with it, with the same
// HRESULT, and whatever the update did leaves the properties readable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "source/features/firmware/FirmwareVersion.h"
#include "tests/firmware/acceptance/AcceptanceCases.h"
#include "tests/tools/qxhost/QxhostProcess.h"

namespace {

using accepttest::AcceptanceCase;
using qxhosttest::ProcessResult;
using qxhosttest::QxhostProcess;
using Outcome = nQxControllerSysApiExpert_16_2::FirmwareAcceptanceOutcome;

const char* Word(Outcome outcome) {
  switch (outcome) {
    case Outcome::Accepted:
      return "accepted";
    case Outcome::SkippedSameVersion:
      return "skipped";
    case Outcome::Refused:
      break;
  }
  return "refused";
}

// A skip is a success as an acceptance is; the verdict line tells them apart.
std::string InspectVerdict(const ProcessResult& run) {
  if (run.exitCode == 5) return "refused";
  const std::string::size_type line = run.out.find("\nverdict:");
  if (run.exitCode != 0 || line == std::string::npos) return "exit " + std::to_string(run.exitCode) + ": " + run.err;
  const std::string::size_type word = run.out.find_first_not_of(' ', line + 9);
  return run.out.substr(word, run.out.find_first_of(" :\n", word) - word);
}

std::string CheckVerdict(const ProcessResult& run) {
  const nlohmann::json body = nlohmann::json::parse(run.out, nullptr, false);
  if (body.is_discarded()) return "no JSON: " + run.err;
  const std::string outcome = body.value("outcome", "");
  if (outcome.empty()) return "exit " + std::to_string(run.exitCode) + ": " + run.err;
  return outcome;
}

// The verdict, and in `hresult` what the plug-in answered: the refusal's or UpdateFirmware's.
std::string UpdateVerdict(const ProcessResult& run, std::string& hresult) {
  const nlohmann::json body = nlohmann::json::parse(run.out, nullptr, false);
  if (body.is_object()) {
    const nlohmann::json error = body.value("error", nlohmann::json::object());
    hresult = error.is_object() && error.contains("hresult") ? error.value("hresult", "") : body.value("hresult", "");
  }
  if (run.exitCode == 5) return "refused";
  if (run.exitCode != 0 || body.is_discarded()) return "exit " + std::to_string(run.exitCode) + ": " + run.err;
  const std::string outcome = body.value("outcome", "");
  return outcome == "applied" ? "accepted" : outcome;
}

// The simulator's text values in its configuration syntax.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

TEST(VerdictAgreement, InspectAndCheckPredictTheUpdateForEveryAcceptanceFile) {
  if (geteuid() != 0 && access("/etc/qxonic/share/config.cdf", F_OK) != 0) {
    GTEST_SKIP() << "updates need root without the marker file";
  }
  QxhostProcess host;
  host.SetEnv("SYSLATCH_DIR", host.Path("latch"));
  const std::string file = host.Path("fw.bin");
  for (std::size_t i = 0; i < accepttest::kAcceptanceCaseCount; ++i) {
    const AcceptanceCase& row = accepttest::kAcceptanceCases[i];
    SCOPED_TRACE(row.name);
    const accepttest::Image image = row.image();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // A fresh controller per row, with the row's model and installed version,
    // taking any payload and writing it at once; as after a reboot, so the row
    // before does not leave its reboot pending.
    host.Reboot();
    host.Configure("[text]\n0x10000100 = " + Quoted(row.model) + "\n0x10000400 = " + Quoted(row.installed) +
                   "\n[firmware]\nduration_ms = 0\nmagic = \"\"\n");
    // qxfw takes only a version it can read; one the controller cannot read is the
    // same to the rules as none at all.
    std::vector<std::string> inspect = {"inspect", file, "--model", row.model};
    std::uint32_t packed = 0;
    if (nQxControllerSysApiExpert_16_2::ParseFirmwareVersion(row.installed, packed)) {
      inspect.insert(inspect.end(), {"--installed", row.installed});
    }
    std::vector<std::string> check = {"--json", "check", file};
    std::vector<std::string> update = {"--json", "update", file};
    if (row.force) {
      for (auto* args : {&inspect, &check, &update}) args->push_back("--force");
    }

    const std::string expected = Word(row.outcome);
    std::string updateResult;
    EXPECT_EQ(InspectVerdict(host.RunProgram(QXFW_PATH, inspect)), expected) << "qxfw inspect";
    const ProcessResult checked = host.Run(check);
    EXPECT_EQ(CheckVerdict(checked), expected) << "qxhost check";
    // The same words and the same HRESULT in both tools' JSON (a skip is S_FALSE in both).
    inspect.push_back("--json");
    const nlohmann::json inspected = nlohmann::json::parse(host.RunProgram(QXFW_PATH, inspect).out, nullptr, false);
    const nlohmann::json judged = nlohmann::json::parse(checked.out, nullptr, false);
    ASSERT_TRUE(inspected.is_object() && judged.is_object());
    EXPECT_EQ(inspected["verdict"].value("outcome", ""), judged.value("outcome", "")) << inspected.dump();
    EXPECT_EQ(inspected["verdict"].value("hresult", ""), judged.value("hresult", "")) << inspected.dump();
    EXPECT_EQ(inspected["verdict"].value("name", ""), judged.value("name", "")) << inspected.dump();
    EXPECT_EQ(UpdateVerdict(host.Run(update), updateResult), expected) << "qxhost update";
    EXPECT_EQ(updateResult, judged.value("hresult", "")) << "qxhost update";
    // A new process, as after the update: what the controller now holds still reads.
    const ProcessResult props = host.Run({"--json", "props"});
    EXPECT_EQ(props.exitCode, 0) << props.err;
  }
}

}  // namespace
