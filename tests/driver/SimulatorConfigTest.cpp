// The simulated driver's configuration file, seen through the plug-in's wrapper.
#include <gtest/gtest.h>

#include <string>

#include "includes/cCntDrvWrapper_ex.h"
#include "status/QxErrException.h"
#include "tests/driver/SimulatedDriver.h"

namespace {

using nQxControllerSysApiExpert_16_2::nQxCntDrvWrapper::cCntDrvWrapper_ex;

// Reduces a wrapper call to a number: the code of the exception it raised, or 0 when it returned.
// A positive status that the call returns is dropped by the void signature, so 0 means only that
// nothing was raised. Exceptions of other types pass through and fail the test.
std::int32_t CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const qxerr::Exception& e) {
    return e.Code();
  }
  return 0;
}

class SimulatorConfigTest : public qxtest::SimulatedDriverTest {
 protected:
  qxtest::TempDir folder_;
};

TEST_F(SimulatorConfigTest, DefaultsDescribeAPlausibleController) {
  cCntDrvWrapper_ex driver;
  driver.openController();
  std::string model, firmware;
  driver.getAttributeUTF8(0x10000100, model);
  driver.getAttributeUTF8(0x10000400, firmware);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(model.rfind("QX ", 0), 0u) << model;
  EXPECT_EQ(firmware, "21.8.0f158");
  struct Number {
    std::uint32_t attribute;
    std::uint32_t expected;
  };
  constexpr Number kNumbers[] = {{0x20000500, 1}, {0x20044C00, 1}, {0x2001F400, 1}, {0x2000CB00, 2}};
  for (const Number& row : kNumbers) {
    SCOPED_TRACE(row.attribute);
    std::uint32_t value = 0;
    driver.getAttributeU32(row.attribute, value);
    EXPECT_EQ(value, row.expected);
  }
  // Everything a controller item reads answers.
  for (std::uint32_t text : {0x10000200u, 0x10000300u, 0x10006400u, 0x10006500u, 0x1000CC01u, 0x1000CF01u}) {
    std::string value;
    EXPECT_NO_THROW(driver.getAttributeUTF8(text, value)) << std::hex << text;
  }
  for (std::uint32_t number :
       {0x20006600u, 0x2000C800u, 0x2000C900u, 0x2000CA00u, 0x2000D001u, 0x20013100u, 0x20051400u}) {
    std::uint32_t value = 0;
    EXPECT_NO_THROW(driver.getAttributeU32(number, value)) << std::hex << number;
  }
}

TEST_F(SimulatorConfigTest, FileOverridesAttributesAndBehaviours) {
  // The file itself holds \"lab\" inside a quoted value. The parser must strip the outer quotes
  // and undo the escapes, which gives the plain quotes expected below.
  ASSERT_EQ(LoadConfiguration(folder_.Write("sim.ini",
                                            "; a test controller\n"
                                            "[text]\n"
                                            "0x10000100 = \"QX Z-9 \\\"lab\\\"\"\n"
                                            "[u32]\n"
                                            "0x20013100 = 71\n"
                                            "[selftest]\n"
                                            "result = 2\n"
                                            "[firmware]\n"
                                            "duration_ms = 0\n"
                                            "result = -26940\n"
                                            "magic = QXFW\n")),
            0);
  cCntDrvWrapper_ex driver;
  driver.openController();
  std::string model;
  driver.getAttributeUTF8(0x10000100, model);
  EXPECT_EQ(model, "QX Z-9 \"lab\"");
  std::uint32_t temperature = 0;
  driver.getAttributeU32(0x20013100, temperature);
  EXPECT_EQ(temperature, 71u);
  // A positive result is not an error for the wrapper, so the configured 2 arrives as the return
  // value instead of an exception.
  EXPECT_EQ(driver.performSelfTest(0), 2);
  // "JUNK" does not begin with the configured magic and is refused with -26938, before the
  // configured result counts. The next payload begins with QXFW, so it gets as far as the
  // configured -26940.
  EXPECT_EQ(CodeOf([&] { driver.updateFirmware2("JUNK", 4, 0); }), -26938);
  EXPECT_EQ(CodeOf([&] { driver.updateFirmware2("QXFW-body", 9, 0); }), -26940);
}

// A fault without a count hits both self-tests. With "@ 2" only the second read of that attribute
// fails, so the three reads below give 0, -26934 and 0.
TEST_F(SimulatorConfigTest, FaultsFireOnEveryOrOnTheNthCall) {
  ASSERT_EQ(LoadConfiguration(folder_.Write("sim.ini",
                                            "[faults]\n"
                                            "QXCNTDRV_performSelfTest = -26937\n"
                                            "0x20013100 = -26934 @ 2\n")),
            0);
  cCntDrvWrapper_ex driver;
  driver.openController();
  EXPECT_EQ(CodeOf([&] { driver.performSelfTest(0); }), -26937);
  EXPECT_EQ(CodeOf([&] { driver.performSelfTest(0); }), -26937);
  std::uint32_t value = 0;
  EXPECT_EQ(CodeOf([&] { driver.getAttributeU32(0x20013100, value); }), 0);
  EXPECT_EQ(CodeOf([&] { driver.getAttributeU32(0x20013100, value); }), -26934);
  EXPECT_EQ(CodeOf([&] { driver.getAttributeU32(0x20013100, value); }), 0);
}

// One broken file: its content, the line number the error must name, counted from 1, and a
// fragment the message must contain.
struct MalformedCase {
  const char* name;
  const char* content;
  unsigned line;
  const char* problem;
};

constexpr MalformedCase kMalformed[] = {
    {"unknown section", "[text]\n0x10000100 = a\n[colour]\nx = 1\n", 4, "unknown section [colour]"},
    {"not a key value line", "[u32]\n0x20013100\n", 2, "expected key = value"},
    {"number out of range", "[u32]\n0x20013100 = 4294967296\n", 2, "is not a valid u32"},
    {"attribute not a number", "[text]\nmodel = QX A\n", 2, "attribute 'model'"},
    {"unknown fault target", "[faults]\nQXCNTDRV_reboot = -1\n", 2, "fault target 'QXCNTDRV_reboot'"},
    {"fault count of zero", "[faults]\nQXCNTDRV_petWatchdog = -1 @ 0\n", 2, "must be <status>"},
    {"unclosed quote", "[text]\n0x10000100 = \"QX\n", 2, "missing closing quote"},
    {"key outside a section", "duration_ms = 5\n", 1, "outside any section"},
    {"unknown reboot outcome", "[firmware]\nafter_reboot = revert\n", 2, "after_reboot must be apply or keep_old"},
};

TEST_F(SimulatorConfigTest, MalformedFileFailsOpenNamingFileAndLine) {
  for (const MalformedCase& row : kMalformed) {
    SCOPED_TRACE(row.name);
    const std::string path = folder_.Write("bad.ini", row.content);
    EXPECT_EQ(LoadConfiguration(path), -26937);
    char error[512] = {};
    qxsim_configError(error, sizeof error);
    const std::string text = error;
    // The message must start with the path, the line and a colon, such as "<path>:4: " for the
    // first row.
    EXPECT_EQ(text.rfind(path + ":" + std::to_string(row.line) + ": ", 0), 0u) << text;
    EXPECT_NE(text.find(row.problem), std::string::npos) << text;

    // The failed load has to stick: a wrapper that opens afterwards gets the same -26937, which is
    // how a user of the plug-in would meet a bad file.
    cCntDrvWrapper_ex driver;
    EXPECT_EQ(CodeOf([&] { driver.openController(); }), -26937);
  }
}

// A path that was set but names no file is an error. The simulator must not fall back to its
// defaults, or a mistyped path would go unnoticed.
TEST_F(SimulatorConfigTest, MissingFileFailsOpen) {
  EXPECT_EQ(LoadConfiguration(folder_.Path("absent.ini")), -26937);
  cCntDrvWrapper_ex driver;
  EXPECT_EQ(CodeOf([&] { driver.openController(); }), -26937);
}

}  // namespace
