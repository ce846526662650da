// The header numbers are read from bounded copies; real strtol and strtoul on
// the same (NUL-terminated) texts are the oracle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "source/cControllerDeviceFirmwareAcceptance.h"
#include "tests/firmware/acceptance/AcceptanceImages.h"

namespace {

namespace fw = nQxControllerSysApiExpert_16_2;
using accepttest::Image;
using accepttest::ResultOf;

// The texts probe signs, white space, wrapping and saturation. Where long has 64 bits, 4294967299
// is 2^32 + 3 and keeps 3 in its low half, while 18446744073709551619 saturates at LONG_MAX, whose
// low half is 0xFFFFFFFF.
constexpr const char* kNumberTexts[] = {
    "3",
    "4",
    "5",
    "0",
    "",
    "+4",
    "-4",
    "-0",
    "+",
    "-",
    "+-4",
    " 4",
    "\t\v\f 4",
    "\r4",
    "0004",
    "-0003",
    "4x",
    "4 5",
    "0x4",
    "4294967299",
    "4294967296",
    "-4294967293",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775808",
    "-9223372036854775809",
    "18446744073709551615",
    "18446744073709551619",
    "000000000000000000000000000000000000000000004",
    "123456789012345678901234567890",
    "-99999999999999999999999",
    "00000000000000000000000000000000000000000000018446744073709551615",
};

// Puts the text in an otherwise default image and parses it. The bytes go back through keep, so
// the caller holds them beside the returned header.
fw::cFwFileParser ParsedWithFormat(const std::string& format, Image& keep) {
  fwtest::FwImageFields fields;
  fields.fileFormat = format;
  keep = accepttest::Build(fields);
  fw::cFwFileParser header;
  header.parse(keep.data(), static_cast<std::uint32_t>(keep.size()));
  return header;
}

TEST(HeaderNumberReading, FileFormatReadsAsStrtolInItsLow32Bits) {
  for (const char* text : kNumberTexts) {
    SCOPED_TRACE(text);
    // Cutting the signed result to 32 bits turns -4 into 4294967292, which counts as too new, and
    // -4294967293 into 3, which is accepted.
    const auto format = static_cast<std::uint32_t>(static_cast<unsigned long>(std::strtol(text, nullptr, 10)));
    const HRESULT expected = format < 3 ? QX_E_FW_BAD_IMAGE : format > 4 ? QX_E_FW_NEWER_VERSION : S_OK;
    Image image;
    const fw::cFwFileParser header = ParsedWithFormat(text, image);
    EXPECT_EQ(ResultOf([&] { fw::CheckFileFormat(header); }), expected);
  }
}

TEST(HeaderNumberReading, FileCrcReadsAsStrtoulAtFullWidth) {
  const fwtest::BuiltImage built = fwtest::BuildFwImage({});
  const std::string crc = built.fileCrc;
  // Two variants equal the checksum in their low 32 bits only: the one with 2^32 added, and the
  // negated 2^32 minus checksum. A comparison cut to 32 bits would accept both, so they prove the
  // full width.
  const std::string variants[] = {crc,
                                  "+" + crc,
                                  " " + crc,
                                  "000" + crc,
                                  crc + "junk",
                                  "-" + crc,
                                  crc + "0",
                                  crc.substr(1),
                                  "0",
                                  "",
                                  std::to_string(std::stoull(crc) + 0x100000000ull),
                                  "-" + std::to_string(0x100000000ull - std::stoull(crc)),
                                  std::string(40, '0') + crc,
                                  std::string(30, '9')};
  for (const std::string& text : variants) {
    SCOPED_TRACE(text);
    const bool matches = std::strtoul(text.c_str(), nullptr, 10) == std::stoul(crc);
    // The callback's return value takes the place of the built checksum text in the FileCRC line.
    const Image image = accepttest::WithFileCrc({}, [&](const std::string&) { return text; });
    fw::cFwFileParser header;
    header.parse(image.data(), static_cast<std::uint32_t>(image.size()));
    // The checksum region moves with the FileCRC text, so its value stays the same.
    ASSERT_EQ(fw::ComputeFileChecksum(text, image.data(), static_cast<std::uint32_t>(image.size())), std::stoul(crc));
    // Empty text needs its own term: strtoul reads it as 0, which would match an image whose
    // checksum is 0.
    const HRESULT expected = text.empty() || !matches ? QX_E_FW_BAD_IMAGE : S_OK;
    EXPECT_EQ(ResultOf([&] { fw::CheckChecksum(header, image.data(), static_cast<std::uint32_t>(image.size())); }),
              expected);
  }
}

}  // namespace
