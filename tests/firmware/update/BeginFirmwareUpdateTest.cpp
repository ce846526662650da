// Begin of a firmware update on a machine without the marker file, run as root:
// the request checks in their order, each with its raise site, and the token.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/firmware/update/UpdateTestSupport.h"

namespace {

using devicetest::Capture;
using devicetest::Raised;
using updatetest::FakeFirmwareImage;

// Supplies the preconditions for these cases: GTEST_SKIP returns from SetUp and keeps the test
// body from running, so a machine that cannot meet them reports skips, not failures.
class BeginFirmwareUpdateTest : public updatetest::UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "these cases need an effective user id of 0";
    if (access("/etc/qxonic/share/config.cdf", F_OK) == 0) GTEST_SKIP() << "this machine has the marker file";
  }
};

// "{XXXXXXXX-XXXX-1XXX-VXXX-XXXXXXXXXXXX}": upper-case hexadecimal, version 1, variant 10xx.
bool IsIdentifierText(const std::string& text) {
  // The size test comes first, so front and back are never called on an empty string. 38 is 36
  // identifier characters plus two braces.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  // Indexes count the opening brace: eight digits fill 1 to 8, so the first hyphen is at 9, and
  // the four-digit groups put the others at 14, 19 and 24.
  for (std::size_t i = 1; i < 37; ++i) {
    const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
    const char c = text[i];
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  // Index 15 follows the second hyphen and holds the version; index 20 follows the third. 8, 9, A
  // and B are the digits whose top two bits are 10.
  return text[15] == '1' && std::string("89AB").find(text[20]) != std::string::npos;
}

// The closing comma ends the number, so a search for 71 cannot match 710. The match also needs the
// two keys adjacent and without spaces.
std::string Site(const char* file, int line) {
  return std::string("\"file\":\"") + file + "\",\"line\":" + std::to_string(line) + ",";
}

TEST_F(BeginFirmwareUpdateTest, GivesATimeBasedTokenAndWaitsForTheImage) {
  hostkit::Item& item = PublishedItem();
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  const std::string token = Begin(item, *image.get());
  EXPECT_TRUE(IsIdentifierText(token)) << token;
  const updatetest::UpdateStatus status = updatetest::StatusOf(item);
  EXPECT_EQ(status.state, -1);
  EXPECT_EQ(status.progress, 0xFFFFFFFFu);
  EXPECT_EQ(status.text, "");
  EXPECT_EQ(updatetest::ActionLockHolder(), "") << "without the marker file no action lock is taken";
  EXPECT_EQ(image->references(), 1u) << "the image is only borrowed";
}

// One item serves every row, which works only while a refused begin leaves neither a token nor a
// changed state behind; the successful begin at the end confirms it.
TEST_F(BeginFirmwareUpdateTest, RefusesABadRequestWithItsOwnRaiseSiteAndChangesNothing) {
  const ComPtr<FakeFirmwareImage> good = FakeFirmwareImage::Create(updatetest::ControllerImage());
  const ComPtr<FakeFirmwareImage> small = FakeFirmwareImage::Create("FileCRC:");
  const ComPtr<FakeFirmwareImage> nine = FakeFirmwareImage::Create("FileCRC::");
  // Long enough for the size check but with ';' where the key has its second ':', so it is refused
  // at 725 and not at 719.
  const ComPtr<FakeFirmwareImage> notFirmware = FakeFirmwareImage::Create("FileCRC:;12\r\nrest");
  // This image and the next two hold good contents, so only the switched-on fault can cause their
  // refusal.
  const ComPtr<FakeFirmwareImage> noBytes = FakeFirmwareImage::Create(updatetest::ControllerImage());
  noBytes->nullBytes = true;
  const ComPtr<FakeFirmwareImage> bytesFail = FakeFirmwareImage::Create(updatetest::ControllerImage());
  bytesFail->bytesResult = E_UNEXPECTED;
  const ComPtr<FakeFirmwareImage> countFail = FakeFirmwareImage::Create(updatetest::ControllerImage());
  countFail->byteCountResult = E_OUTOFMEMORY;

  struct Case {
    const char* name;
    std::uint32_t kind;
    const char* fileType;
    FakeFirmwareImage* image;
    HRESULT expected;
    const char* file;
    int line;
  };
  // Rows follow the order of the checks, and each passes those before its own. Kinds 0 and 3 are
  // the neighbours of the accepted 1 and 2. The last two rows fail while the image is being read,
  // so the raise site lies in the image handle and the code is the image's own.
  const Case cases[] = {
      {"kind 0", 0, ".bin", good.get(), QX_E_INVALID_MODE, "source/cControllerDevice", 701},
      {"kind 3", 3, ".bin", good.get(), QX_E_INVALID_MODE, "source/cControllerDevice", 701},
      {"file type in capitals", 1, ".BIN", good.get(), QX_E_FW_WRONG_ITEM, "source/cControllerDevice", 710},
      {"no file type", 1, "", good.get(), QX_E_FW_WRONG_ITEM, "source/cControllerDevice", 710},
      {"eight bytes", 1, ".bin", small.get(), QX_E_FW_BAD_IMAGE, "source/cControllerDevice", 719},
      {"no address", 1, ".bin", noBytes.get(), QX_E_FW_BAD_IMAGE, "source/cControllerDevice", 719},
      {"not a firmware file", 1, ".bin", notFirmware.get(), QX_E_FW_BAD_IMAGE, "source/cControllerDevice", 725},
      {"image address fails", 1, ".bin", bytesFail.get(), E_UNEXPECTED, "includes/hostkit/BinaryImageHandle", 91},
      {"image count fails", 1, ".bin", countFail.get(), E_OUTOFMEMORY, "includes/hostkit/BinaryImageHandle", 79},
  };
  hostkit::Item& item = PublishedItem();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Raised raised = Capture([&] { item.BeginFirmwareUpdate(true, c.kind, c.fileType, 7, c.image->unknown()); });
    EXPECT_EQ(raised.kind, Raised::Kind::HResult);
    EXPECT_EQ(raised.code, c.expected);
    EXPECT_NE(raised.payload.find(Site(c.file, c.line)), std::string::npos) << raised.payload;
    EXPECT_EQ(updatetest::StatusOf(item).state, 2);
    // A begin that fails partway must also give back whatever references it took.
    EXPECT_EQ(c.image->references(), 1u);
  }
  // Nine bytes that are exactly the first line's key are enough to begin.
  EXPECT_EQ(Begin(item, *nine.get()).size(), 38u);
}

// Kind 1 would refuse this file type at 710, so success here shows that neither the type nor the
// null image is held against a kind 2 request.
TEST_F(BeginFirmwareUpdateTest, KindTwoSkipsTheFileChecks) {
  hostkit::Item& item = PublishedItem();
  EXPECT_EQ(item.BeginFirmwareUpdate(false, 2, "anything", 0, nullptr).size(), 38u);
  EXPECT_EQ(updatetest::StatusOf(item).state, -1);
}

TEST_F(BeginFirmwareUpdateTest, ASecondBeginFailsAndLeavesTheFirstTokenValid) {
  hostkit::Item& item = PublishedItem();
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  const std::string first = Begin(item, *image.get());
  const Raised raised = Capture([&] { Begin(item, *image.get()); });
  EXPECT_EQ(raised.code, E_FAIL);
  EXPECT_NE(raised.payload.find(Site("source/cControllerDevice", 731)), std::string::npos) << raised.payload;
  EXPECT_EQ(updatetest::StatusOf(item).state, -1);
  // Starts as true so that the check below proves UpdateFirmware wrote false.
  bool skipped = true;
  // Accepting the first token shows that the refused begin did not replace it.
  item.UpdateFirmware(first, false, "", image->unknown(), skipped);
  EXPECT_FALSE(skipped);
  EXPECT_EQ(updatetest::AwaitFinalState(item).state, 4);
}

TEST_F(BeginFirmwareUpdateTest, TokensOfSuccessiveUpdatesDiffer) {
  hostkit::Item& item = PublishedItem();
  const ComPtr<FakeFirmwareImage> image = FakeFirmwareImage::Create(updatetest::ControllerImage());
  const std::string first = Begin(item, *image.get());
  bool skipped = false;
  item.UpdateFirmware(first, false, "", image->unknown(), skipped);
  // The first update runs on its own thread, and a plain begin that meets it still running is
  // refused with QX_E_FW_WRONG_STATE.
  const std::string second = updatetest::BeginAfterUpdate(item);
  EXPECT_NE(first, second);
  EXPECT_EQ(updatetest::StatusOf(item).state, -1) << "a begin is allowed after an applied update";
}

}  // namespace
