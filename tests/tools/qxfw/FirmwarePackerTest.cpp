#include "tools/qxfw/FirmwarePacker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "includes/firmwareImageUtils.h"
#include "source/cControllerDeviceFirmwareAcceptance.h"
#include "source/features/firmware/cFwFileParser.h"
#include "tools/firmwarereport/FirmwareAcceptanceReport.h"
#include "tools/qxfw/ToolError.h"

namespace {

namespace fw = nQxControllerSysApiExpert_16_2;
using qxfwtool::FirmwarePackage;
using qxfwtool::PackFirmwareFile;

struct PackCase {
  const char* name;
  std::uint32_t format;
  const char* model;
  const char* version;
  const char* target;
  // A view with its own length lets a payload contain NUL bytes. The rows view string literals,
  // which live as long as the program.
  std::string_view payload;
};

// Row 0 is reused by the later tests, so it must remain a package that is accepted for model QX
// A-1 over version 21.7.0f1.
constexpr PackCase kPackCases[] = {
    {"a plain package", 4, "QX A-1", "21.8.0f158", "EmbeddedController", "firmware bytes"},
    {"an empty payload", 3, "A-1", "1.0.0a5", "EmbeddedController", ""},
    {"a payload that looks like a header", 4, "QX A-1", "21.8.0f158", "EmbeddedController",
     "\r\n\r\nHardwareTarget::Other\r\nByteCount::1\r\n\r\nxFileCRC::0\r\n"},
    {"binary payload bytes", 4, "QX A-1", "2.0.0b1", "EmbeddedController", std::string_view("\0\xff\r\0\n", 5)},
    {"another target and format", 7, "QX Z 9", "21.8.0d1", "Bootloader", "abc"},
};

const std::uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

FirmwarePackage PackageOf(const PackCase& row) {
  FirmwarePackage package;
  package.fileFormat = row.format;
  package.model = row.model;
  package.version = row.version;
  package.target = row.target;
  package.payload = row.payload;
  return package;
}

TEST(FirmwarePacker, ParserReadsBackEveryFieldItWrote) {
  for (const PackCase& row : kPackCases) {
    SCOPED_TRACE(row.name);
    const std::string file = PackFirmwareFile(PackageOf(row));
    fw::cFwFileParser header;
    header.parse(Bytes(file), static_cast<std::uint32_t>(file.size()));

    EXPECT_EQ(header.getFileFormat(), std::to_string(row.format));
    EXPECT_EQ(header.getSupportedModelList(), row.model);
    EXPECT_EQ(header.getPackageVersion(), row.version);
    // Stops the test unless there is one image, because the next line indexes the list. For the
    // payload that imitates a header, it also proves that payload text is not read as a second
    // section.
    ASSERT_EQ(header.getImages().size(), 1u);
    const fw::tFirmwareImage& image = header.getImages()[0];
    EXPECT_EQ(image.hardwareTarget, row.target);
    EXPECT_EQ(image.byteCount, std::to_string(row.payload.size()));
    EXPECT_EQ(file.substr(image.offset, row.payload.size()), row.payload);
    // After the payload exactly one line break is left, up to the end of the file.
    EXPECT_EQ(file.substr(image.offset + row.payload.size()), "\r\n");

    // 11 is the 9 characters of the FileCRC:: prefix plus the 2 of the line break. With a 10-digit
    // checksum the first line takes 21 bytes, and the checksum covers everything from offset 21
    // on.
    const std::size_t firstLine = header.getFileCRC().size() + 11;
    EXPECT_EQ(file.compare(0, 9, "FileCRC::"), 0);
    EXPECT_EQ(header.getFileCRC(), std::to_string(computeCrc32(Bytes(file) + firstLine,
                                                               static_cast<std::uint32_t>(file.size() - firstLine))));
  }
}

TEST(FirmwarePacker, PackedFileForTheControllerIsAccepted) {
  const std::string file = PackFirmwareFile(PackageOf(kPackCases[0]));
  const fw::FirmwareAcceptanceReport report =
      fw::EvaluateFirmwareImage(Bytes(file), static_cast<std::uint32_t>(file.size()), "QX A-1", "21.7.0f1", false);
  EXPECT_EQ(report.outcome, fw::FirmwareAcceptanceOutcome::Accepted) << report.reason;
}

// Also a text longer than the parser takes: the file would be refused.
TEST(FirmwarePacker, LineBreakInsideAHeaderTextIsAUsageError) {
  const std::string tooLong(qxfw::kMaxValueLength + 1, 'A');
  for (const std::string& text : {std::string("A\r1"), std::string("A\n1"), std::string("A-1\r\n"), tooLong}) {
    SCOPED_TRACE(text.substr(0, 8));
    for (int field = 0; field < 3; ++field) {
      FirmwarePackage package = PackageOf(kPackCases[0]);
      (field == 0 ? package.model : field == 1 ? package.version : package.target) = text;
      try {
        PackFirmwareFile(package);
        ADD_FAILURE() << "field " << field << " was packed";
      } catch (const qxfwtool::ToolError& e) {
        EXPECT_EQ(e.Code(), qxtools::ExitCode::kUsage);
      }
    }
  }
}

}  // namespace
