/*
 * Checks that version text such as 21.8.0f158 is accepted only in its exact form and is packed
 * into 32 bits so that plain integer comparison orders versions. A table gives text, verdict and
 * packed value; the other tests cut the text short, put a NUL inside it and compare neighbours in
 * an ascending list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "source/features/firmware/FirmwareVersion.h"

namespace {

using nQxControllerSysApiExpert_16_2::ParseFirmwareVersion;

struct VersionCase {
  const char* text;
  bool parses;
  std::uint32_t packed;
};

// From the top, the packed value has 8 bits for the first number, 4 each for the second and third,
// 2 for the phase letter (d 0, a 1, b 2, f 3) and 14 for the build. For 21.8.0f158 that is 0x15,
// 8, 0, then 0xC000 + 0x9E, so 0x1580C09E. The widths set the limits 255, 15, 15 and 16383.
constexpr VersionCase kVersionCases[] = {
    {"21.8.0f158", true, 0x1580C09E},
    {"1.0.0a5", true, 0x01004005},
    {"0.0.0d0", true, 0},  // parses; whether 0 is acceptable is the caller's rule
    {"255.15.15f16383", true, 0xFFFFFFFF},
    {"10.10.10b10", true, 0x0AAA800A},
    {"21.8.0f158-rc2", true, 0x1580C09E},  // the build ends at the first non-digit
    {"21.8.0f158.7", true, 0x1580C09E},
    {"021.8.0f1", false, 0},
    {"21.08.0f1", false, 0},
    {"21.8.00f1", false, 0},
    {"21.8.0f01", false, 0},
    {"21.16.0f1", false, 0},
    {"21.8.16f1", false, 0},
    {"256.0.0f1", false, 0},
    {"1.0.0f16384", false, 0},
    {"99999999999999999999.0.0f1", false, 0},
    {"21.8.0x1", false, 0},
    {"21.8.0F1", false, 0},
    {"21.8.0f", false, 0},
    {"21.8.0", false, 0},
    {"21.8f1", false, 0},
    {"21..0f1", false, 0},
    {"21.8.0 f1", false, 0},
    {" 21.8.0f1", false, 0},
    {"+21.8.0f1", false, 0},
    {"-1.0.0f1", false, 0},
    {"none", false, 0},
    {"", false, 0},
};

TEST(FirmwareVersionParse, AcceptsExactlyTheVersionFormatAndPacksIt) {
  for (const VersionCase& row : kVersionCases) {
    SCOPED_TRACE(row.text);
    // A refused text must leave the output as it was; no row packs to this value, so a write would
    // show.
    constexpr std::uint32_t kUntouched = 0xDEADBEEF;
    std::uint32_t packed = kUntouched;
    EXPECT_EQ(ParseFirmwareVersion(row.text, packed), row.parses);
    EXPECT_EQ(packed, row.parses ? row.packed : kUntouched);
  }
}

TEST(FirmwareVersionParse, TextCutBeforeItsBuildFails) {
  const std::string full = "21.8.0f158";
  // Runs from the empty text up to "21.8.0", which lacks the phase letter.
  for (std::size_t n = 0; n <= full.find('f'); ++n) {
    SCOPED_TRACE(n);
    const std::string cut = full.substr(0, n);
    std::uint32_t packed = 0;
    EXPECT_FALSE(ParseFirmwareVersion(cut, packed));
  }
}

TEST(FirmwareVersionParse, EmbeddedNulEndsTheBuildButNotEarlierParts) {
  std::uint32_t packed = 0;
  // The explicit length 13 keeps the NUL and the 99 in the string; without it the string would end
  // at the NUL.
  EXPECT_TRUE(ParseFirmwareVersion(std::string("21.8.0f158\0"
                                               "99",
                                               13),
                                   packed));
  EXPECT_EQ(packed, 0x1580C09Eu);
  EXPECT_FALSE(ParseFirmwareVersion(std::string("21.8\0.0f1", 9), packed));
}

TEST(FirmwareVersionOrder, PhasesOrderDevelopmentAlphaBetaFinal) {
  constexpr const char* kAscending[] = {"21.8.0d158", "21.8.0a1", "21.8.0b1", "21.8.0f1",
                                        "21.8.1d0",   "21.9.0d0", "22.0.0d0"};
  // The phase outranks the build: d158 packs to 0x1580009E, below a1 with 0x15804001.
  for (std::size_t i = 1; i < std::size(kAscending); ++i) {
    SCOPED_TRACE(kAscending[i]);
    std::uint32_t lower = 0, higher = 0;
    ASSERT_TRUE(ParseFirmwareVersion(kAscending[i - 1], lower));
    ASSERT_TRUE(ParseFirmwareVersion(kAscending[i], higher));
    EXPECT_LT(lower, higher);
  }
}

}  // namespace
