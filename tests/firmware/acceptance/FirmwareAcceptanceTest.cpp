#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "includes/firmwareImageUtils.h"
#include "includes/hostkit/HResultExceptions.h"
#include "source/cControllerDeviceFirmwareAcceptance.h"
#include "tests/firmware/acceptance/AcceptanceCases.h"
#include "tools/firmwarereport/FirmwareAcceptanceReport.h"

namespace {

namespace fw = nQxControllerSysApiExpert_16_2;
using accepttest::Build;
using accepttest::Image;
using accepttest::ResultOf;
using accepttest::WithFormat;
using accepttest::WithModelList;
using accepttest::WithSections;
using accepttest::WithVersion;
using fwtest::FwImageFields;
using fwtest::FwSection;
using Outcome = fw::FirmwareAcceptanceOutcome;

using accepttest::AcceptanceCase;
using accepttest::kAcceptanceCases;
using accepttest::kInstalled;
using accepttest::kModel;

// An empty vector's data() may or may not be null, so the choice is made here: an empty image is
// passed as null with size 0.
const std::uint8_t* DataOf(const Image& image) { return image.empty() ? nullptr : image.data(); }
std::uint32_t SizeOf(const Image& image) { return static_cast<std::uint32_t>(image.size()); }

TEST(FirmwareAcceptance, UpdatePathAndReportAgreeOnEveryImage) {
  for (std::size_t i = 0; i < accepttest::kAcceptanceCaseCount; ++i) {
    const AcceptanceCase& row = kAcceptanceCases[i];
    SCOPED_TRACE(row.name);
    // The copy on the heap has exactly the image's size, so any read past it is caught by ASan.
    const Image image = row.image();

    fw::cFwFileParser header;
    bool skipped = false;
    // The begin, UpdateFirmware and the update thread, in the order an update meets them.
    const HRESULT thrown = ResultOf([&] {
      fw::CheckFirstLine(DataOf(image), SizeOf(image));
      fw::ValidateFirmwareImage(header, DataOf(image), SizeOf(image), row.model);
      skipped = fw::CheckFirmwareVersion(header, row.installed, row.force);
      if (!skipped) fw::CheckPayloadBounds(header, SizeOf(image));
    });
    EXPECT_EQ(thrown, row.result);
    EXPECT_EQ(skipped, row.outcome == Outcome::SkippedSameVersion);
    if (row.outcome == Outcome::Accepted) {
      // What the thread would hand the driver: a payload inside the image, never an
      // empty one (the controller fails an empty write).
      const fw::tFirmwareImage& first = header.getImages().front();
      const std::optional<std::uint64_t> count = fw::PayloadByteCount(first, SizeOf(image));
      ASSERT_TRUE(count.has_value());
      EXPECT_GT(*count, 0u);
      EXPECT_LE(first.offset + *count, image.size());
    }

    const fw::FirmwareAcceptanceReport report =
        fw::EvaluateFirmwareImage(DataOf(image), SizeOf(image), row.model, row.installed, row.force);
    EXPECT_EQ(report.outcome, row.outcome);
    EXPECT_EQ(report.result, row.result);
    std::string firstFailed;
    for (const fw::FirmwareRuleVerdict& verdict : report.rules) {
      if (verdict.outcome == fw::FirmwareRuleOutcome::Failed && firstFailed.empty()) firstFailed = verdict.rule;
    }
    EXPECT_EQ(firstFailed, row.failingRule);
  }
}

TEST(FirmwareAcceptance, AcceptedImageLeavesTheSectionInTheHeaderForTheUpdate) {
  const fwtest::BuiltImage built = fwtest::BuildFwImage({});
  const Image image = built.Data();
  fw::cFwFileParser header;
  fw::ValidateFirmwareImage(header, image.data(), SizeOf(image), kModel);
  ASSERT_EQ(header.getImages().size(), 1u);
  EXPECT_EQ(header.getImages()[0].offset, built.payloadAt[0]);
  EXPECT_EQ(header.getImages()[0].byteCount, "3");
  EXPECT_EQ(header.getPackageVersion(), "21.8.0f158");
}

// Each refused call gives one half of the pair: an address with count 0, then count 1 without an
// address.
TEST(FirmwareAcceptance, ImagePresenceNeedsBothAddressAndCount) {
  const std::uint8_t byte = 'F';
  EXPECT_EQ(ResultOf([&] { fw::ValidateImagePresent(&byte, 0); }), QX_E_FW_BAD_IMAGE);
  EXPECT_EQ(ResultOf([&] { fw::ValidateImagePresent(nullptr, 1); }), QX_E_FW_BAD_IMAGE);
  EXPECT_EQ(ResultOf([&] { fw::ValidateImagePresent(&byte, 1); }), S_OK);
}

TEST(FirmwareAcceptance, ImageShorterThanItsChecksumLineIsBadAndNotReadPast) {
  const fwtest::BuiltImage built = fwtest::BuildFwImage({});
  const Image full = built.Data();
  fw::cFwFileParser header;
  // Parsed from the whole image, so the header has its FileCRC text and a failure below comes from
  // the shortened bytes.
  header.parse(full.data(), SizeOf(full));
  // The line is "FileCRC::" (9 bytes), the digits, then CR LF (2 bytes), hence 11; with a
  // ten-digit checksum it is 21 bytes long. A size of firstLine - 1 cuts off just the LF.
  const std::size_t firstLine = built.fileCrc.size() + 11;

  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, firstLine - 1}) {
    SCOPED_TRACE(size);
    const Image cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(fw::ComputeFileChecksum(built.fileCrc, DataOf(cut), SizeOf(cut)).has_value());
    EXPECT_EQ(ResultOf([&] { fw::CheckChecksum(header, DataOf(cut), SizeOf(cut)); }), QX_E_FW_BAD_IMAGE);
  }
  // Exactly the first line: an empty checksum region, whose checksum is 0.
  const Image lineOnly(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(firstLine));
  // The result is an optional that holds 0, which is not the same as the empty optional of the
  // shorter images.
  EXPECT_EQ(fw::ComputeFileChecksum(built.fileCrc, lineOnly.data(), SizeOf(lineOnly)), 0u);
}

TEST(FirmwareAcceptance, RefusalsNameTheAcceptanceSourceAsRaiseSite) {
  const Image image = Build(WithModelList("QX B-7"));
  fw::cFwFileParser header;
  try {
    fw::ValidateFirmwareImage(header, image.data(), SizeOf(image), kModel);
    FAIL() << "the wrong model was accepted";
  } catch (const hostkit::FirmwareWrongItemException& e) {
    ASSERT_NE(e.Payload(), nullptr);
    const nlohmann::json payload = nlohmann::json::parse(e.Payload());
    EXPECT_EQ(payload.at("file"), "source/cControllerDeviceFirmwareAcceptance");
    EXPECT_EQ(payload.at("component"), "qxcntsae");
    // Asks only for a positive number, so edits that move the raising line do not break the test.
    EXPECT_GT(payload.at("line").get<int>(), 0);
  }
}

}  // namespace
