// Loading the driver in child processes, where the search path alone decides
// which library (if any) the loader finds: the loader keeps one library per
// SONAME in a process, so each variant needs a process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using Json = nlohmann::ordered_json;

struct ProbeResult {
  int code = 0;
  Json payload;
  std::vector<std::string> lines;
};

// Runs the probe with LD_LIBRARY_PATH set to folder only.
ProbeResult RunProbe(const std::string& folder, const std::string& mode) {
  const std::string command = "LD_LIBRARY_PATH='" + folder + "' '" QX_DRIVER_PROBE "' " + mode;
  ProbeResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot start " << command;
    return result;
  }
  std::string output;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    result.lines.push_back(output.substr(start, end - start));
  if (result.lines.size() < 3) {
    ADD_FAILURE() << "probe said: " << output;
    return result;
  }
  result.code = std::atoi(result.lines[0].c_str());
  if (!result.lines[1].empty()) result.payload = Json::parse(result.lines[1], nullptr, false);
  return result;
}

std::vector<std::string> MemberNames(const Json& object) {
  std::vector<std::string> names;
  for (const auto& item : object.items()) names.push_back(item.key());
  return names;
}

void ExpectLoaderFailurePayload(const Json& payload, std::uint32_t line) {
  ASSERT_TRUE(payload.is_object()) << payload;
  const std::vector<std::string> members = {"error_constant", "file",           "line",
                                            "component",      "qxdynlib_debug", "internal_error"};
  EXPECT_EQ(MemberNames(payload), members);
  EXPECT_EQ(payload["error_constant"], "oskiterr_invalidParameter");
  EXPECT_EQ(payload["file"], "includes/qxdynlib/dynload");
  EXPECT_EQ(payload["line"], line);
  EXPECT_EQ(payload["component"], "qxcntsae");
  EXPECT_EQ(MemberNames(payload["internal_error"]), (std::vector<std::string>{"api", "string"}));
  EXPECT_EQ(payload["internal_error"]["api"], "dlerror");
}

class DriverLoadingTest : public ::testing::Test {
 protected:
  const qxtest::TempDir folder_{"qxdriver-empty"};
  const std::string emptyFolder_ = folder_.path().string();
};

TEST_F(DriverLoadingTest, AbsentLibraryRaisesTheLoadDetailAndLeavesNothingOpen) {
  const ProbeResult result = RunProbe(emptyFolder_, "wrapper");
  EXPECT_EQ(result.code, -52005);
  ExpectLoaderFailurePayload(result.payload, 65);
  EXPECT_EQ(MemberNames(result.payload["qxdynlib_debug"]), (std::vector<std::string>{"debug", "path"}));
  EXPECT_EQ(result.payload["qxdynlib_debug"]["debug"], "failed to qxdynlib_load library");
  EXPECT_EQ(result.payload["qxdynlib_debug"]["path"], "libqxcntdrv.so.1");
  EXPECT_NE(result.payload["internal_error"]["string"].get<std::string>().find("libqxcntdrv.so.1"), std::string::npos);
  EXPECT_EQ(result.lines[2], "unmapped");
}

TEST_F(DriverLoadingTest, WrapperBuiltDuringUnwindingFailsItsCallsInsteadOfCrashing) {
  const ProbeResult result = RunProbe(emptyFolder_, "unwinding");
  EXPECT_EQ(result.code, -52005);
  EXPECT_EQ(result.lines[2], "unmapped");
}

struct MissingSymbolCase {
  const char* variant;
  const char* symbol;
};

constexpr MissingSymbolCase kMissingSymbols[] = {
    {"no-cancel", "QXCNTDRV_cancelWaitForWatchdogNotification"},
    {"no-getu32", "QXCNTDRV_getAttributeU32"},
};

TEST_F(DriverLoadingTest, MissingSymbolRaisesTheSymbolDetailAndClosesTheLibrary) {
  for (const MissingSymbolCase& row : kMissingSymbols) {
    SCOPED_TRACE(row.variant);
    const ProbeResult result = RunProbe(std::string(QX_SIM_VARIANTS_DIR) + "/" + row.variant, "wrapper");
    EXPECT_EQ(result.code, -52005);
    ExpectLoaderFailurePayload(result.payload, 140);
    EXPECT_EQ(result.payload["qxdynlib_debug"]["debug"], "failed to get symbol");
    EXPECT_EQ(result.payload["qxdynlib_debug"]["qxdynlib_symbol"], row.symbol);
    EXPECT_NE(result.payload["internal_error"]["string"].get<std::string>().find(row.symbol), std::string::npos);
    EXPECT_EQ(result.lines[2], "unmapped");
  }
}

TEST_F(DriverLoadingTest, MissingWatchdogSymbolStillBindsTheControllerEntries) {
  const ProbeResult result = RunProbe(std::string(QX_SIM_VARIANTS_DIR) + "/no-cancel", "dynlib");
  EXPECT_EQ(result.code, -52005);
  ASSERT_EQ(result.lines.size(), 4u);
  EXPECT_EQ(result.lines[3], "controller-bound");
}

TEST_F(DriverLoadingTest, CompleteDriverOnTheSearchPathIsBound) {
  const std::string simulator = std::filesystem::path(QX_SIM_VARIANTS_DIR).parent_path().string();
  const ProbeResult result = RunProbe(simulator, "wrapper");
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.lines[1], "");
  EXPECT_EQ(result.lines[2], "mapped");
}

}  // namespace
