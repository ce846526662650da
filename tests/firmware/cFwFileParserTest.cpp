/*
 * Builds firmware images in memory, parses them and checks the header texts and the section list
 * that the parser then holds. Two kinds of failure are told apart: parse raises a status exception
 * for a missing line or an unreadable count, while an accessor raises a bad-image exception later
 * if its field is empty. A section whose payload does not fit is no error; it ends the list. The
 * exceptions' JSON payloads are compared down to the line number, so those numbers are part of the
 * expected behaviour.
 */
#include "source/features/firmware/cFwFileParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "hostapi/HostTypes.h"
#include "includes/hostkit/HResultExceptions.h"
#include "status/QxErrException.h"
#include "tests/firmware/FwImageBuilder.h"

namespace {

using fwtest::BuildFwImage;
using fwtest::BuiltImage;
using fwtest::FwImageFields;
using fwtest::FwSection;
using nQxControllerSysApiExpert_16_2::cFwFileParser;
using nQxControllerSysApiExpert_16_2::tFirmwareImage;

constexpr std::int32_t kMissing = -52012;
constexpr std::int32_t kInvalidParameter = -52005;
// The literal is above the int32 maximum, so the cast gives the negative number with the same
// bits, which is the form the exception's code has.
constexpr auto kNoByteCount = static_cast<std::int32_t>(0x8004037FU);

enum class Outcome { kParsed, kStatus };

// The outcome decides which fields count: code and line for a refusal, imageCount for a parse. The
// others are set to 0 and not read.
struct ParseCase {
  const char* name;
  // A plain function pointer is enough because the rows' lambdas capture nothing; the image is
  // built when its row runs.
  std::string (*image)();
  Outcome outcome;
  std::int32_t code;       // kStatus: the qxerr code
  std::uint32_t line;      // kStatus: the payload's line
  std::size_t imageCount;  // kParsed
};

std::string Build(const FwImageFields& fields) { return BuildFwImage(fields).bytes; }

// The count text is given apart from the payload, so a row can claim more bytes than exist or
// write something that is no number.
FwImageFields WithCount(const char* count, const char* payload = "abc") {
  FwImageFields fields;
  fields.sections = {FwSection{"EmbeddedController", std::string(count), payload}};
  return fields;
}

// A section is listed only if at least one byte follows its payload. The count 4294967295 shows
// why the end position needs care: added to an offset in 32 bits it gives offset - 1, which would
// seem to fit. 4294967296 is beyond the type and is refused instead. In the last row 16 is the
// length of the HardwareTarget key, so the image stops right behind it.
const ParseCase kParseCases[] = {
    {"one section", [] { return Build({}); }, Outcome::kParsed, 0, 0, 1},
    {"two sections",
     [] {
       FwImageFields f;
       f.sections = {FwSection{"EmbeddedController", {}, "abc"}, FwSection{"Other", {}, "defgh"}};
       return Build(f);
     },
     Outcome::kParsed, 0, 0, 2},
    {"no byte after the last payload ends the list before it",
     [] {
       FwImageFields f;
       // Without a tail the payload's last byte is also the image's last, so the byte that must
       // follow is lacking.
       f.tail = "";
       return Build(f);
     },
     Outcome::kParsed, 0, 0, 0},
    {"second of two sections ending the file is not listed",
     [] {
       FwImageFields f;
       f.sections = {FwSection{}, FwSection{}};
       // The first payload is still followed by the second section, so the first entry stays in
       // the list.
       f.tail = "";
       return Build(f);
     },
     Outcome::kParsed, 0, 0, 1},
    {"payload reaching past the end", [] { return Build(WithCount("9")); }, Outcome::kParsed, 0, 0, 0},
    {"count that would wrap the end position", [] { return Build(WithCount("4294967295")); }, Outcome::kParsed, 0, 0,
     0},
    {"negative count wraps like %u and cannot fit", [] { return Build(WithCount("-1")); }, Outcome::kParsed, 0, 0, 0},
    {"explicit plus sign and padding", [] { return Build(WithCount(" +3")); }, Outcome::kParsed, 0, 0, 1},
    {"zero-length payload", [] { return Build(WithCount("0", "")); }, Outcome::kParsed, 0, 0, 1},
    {"no sections at all",
     [] {
       FwImageFields f;
       f.sections.clear();
       return Build(f);
     },
     Outcome::kParsed, 0, 0, 0},
    {"empty FileFormat still parses",
     [] {
       FwImageFields f;
       // The line is present with no value, so parse succeeds; the accessor is what raises on an
       // empty text.
       f.fileFormat = "";
       return Build(f);
     },
     Outcome::kParsed, 0, 0, 1},
    {"missing PackageVersion",
     [] {
       FwImageFields f;
       // Resetting leaves out the whole line, unlike an empty text, which keeps the key.
       f.packageVersion.reset();
       return Build(f);
     },
     Outcome::kStatus, kMissing, 160, 0},
    {"missing FileFormat",
     [] {
       FwImageFields f;
       f.fileFormat.reset();
       return Build(f);
     },
     Outcome::kStatus, kMissing, 160, 0},
    {"ByteCount without a number", [] { return Build(WithCount("x3")); }, Outcome::kStatus, kNoByteCount, 570, 0},
    {"ByteCount with only a sign", [] { return Build(WithCount("+")); }, Outcome::kStatus, kNoByteCount, 570, 0},
    {"ByteCount above 32 bits", [] { return Build(WithCount("4294967296")); }, Outcome::kStatus, kNoByteCount, 570, 0},
    {"header line without LF",
     [] { return std::string("FileCRC::1\r\nFileFormat::4\r\nSupportedModelList::A\r\nPackageVersion::1.0.0f1"); },
     Outcome::kStatus, kMissing, 190, 0},
    {"bare LF right after a key",
     [] { return std::string("FileCRC::1\r\nFileFormat::\nSupportedModelList::A\r\nPackageVersion::1\r\n"); },
     Outcome::kStatus, kMissing, 190, 0},
    {"empty image", [] { return std::string(); }, Outcome::kStatus, kMissing, 160, 0},
    {"keys only, with nothing after the section keys",
     [] { return Build(FwImageFields{}).substr(0, Build(FwImageFields{}).find("HardwareTarget::") + 16); },
     Outcome::kParsed, 0, 0, 0},
};

nlohmann::json PayloadOf(const char* payload) {
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. A null payload
  // is recorded as a failure and comes back as a JSON null.
  EXPECT_NE(payload, nullptr);
  return payload == nullptr ? nlohmann::json() : nlohmann::json::parse(payload);
}

void Parse(cFwFileParser& parser, const std::string& bytes) {
  // The size goes along with the pointer, so NUL bytes inside an image do not end it.
  parser.parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
}

TEST(FwFileParser, ParsesOrRefusesEachImageShape) {
  for (const ParseCase& row : kParseCases) {
    SCOPED_TRACE(row.name);
    const std::string bytes = row.image();
    cFwFileParser parser;
    switch (row.outcome) {
      case Outcome::kParsed: {
        ASSERT_NO_THROW(Parse(parser, bytes));
        std::size_t count = 0;
        // getImages raises on an empty list instead of returning it. The catch then leaves the
        // count at 0, which is what rows without a listed section expect.
        try {
          count = parser.getImages().size();
        } catch (const hostkit::FirmwareBadImageException&) {
        }
        EXPECT_EQ(count, row.imageCount);
        break;
      }
      case Outcome::kStatus:
        try {
          Parse(parser, bytes);
          ADD_FAILURE() << "parse returned";
        } catch (const qxerr::Exception& e) {
          EXPECT_EQ(e.Code(), row.code);
          const nlohmann::json payload = PayloadOf(e.Payload());
          // Comparing whole objects also catches an added or a dropped key.
          EXPECT_EQ(
              payload,
              (nlohmann::json{{"file", "includes/firmwareImageUtils"}, {"line", row.line}, {"component", "qxcntsae"}}));
        }
        break;
    }
  }
}

TEST(FwFileParser, OneSectionGivesItsTextsAndPayloadOffset) {
  const BuiltImage built = BuildFwImage({});
  cFwFileParser parser;
  Parse(parser, built.bytes);
  EXPECT_EQ(parser.getFileCRC(), built.fileCrc);
  EXPECT_EQ(parser.getFileFormat(), "4");
  EXPECT_EQ(parser.getSupportedModelList(), "QX A-1");
  EXPECT_EQ(parser.getPackageVersion(), "21.8.0f158");
  ASSERT_EQ(parser.getImages().size(), 1U);
  const tFirmwareImage& image = parser.getImages()[0];
  EXPECT_EQ(image.hardwareTarget, "EmbeddedController");
  EXPECT_EQ(image.byteCount, "3");
  // The offset counts from the start of the image, so it can index the built bytes directly.
  EXPECT_EQ(image.offset, built.payloadAt[0]);
  EXPECT_EQ(built.bytes.substr(image.offset, 3), "abc");
}

TEST(FwFileParser, NullImageIsAnInvalidParameter) {
  cFwFileParser parser;
  try {
    // The size is not zero, so the refusal has to come from the null address.
    parser.parse(nullptr, 100);
    ADD_FAILURE() << "parse returned";
  } catch (const qxerr::Exception& e) {
    EXPECT_EQ(e.Code(), kInvalidParameter);
    // 147 is the line getLineValue reports for a null image; parse passes that status on in its
    // exception.
    EXPECT_EQ(PayloadOf(e.Payload())["line"], 147);
  }
}

// Pairs an accessor with the line its exception names. The calls drop the returned value, since
// only the exception matters.
struct AccessorCase {
  const char* name;
  void (*call)(const cFwFileParser&);
  std::uint32_t line;
};

constexpr AccessorCase kAccessors[] = {
    {"FileCRC", [](const cFwFileParser& p) { p.getFileCRC(); }, 63},
    {"FileFormat", [](const cFwFileParser& p) { p.getFileFormat(); }, 75},
    {"SupportedModelList", [](const cFwFileParser& p) { p.getSupportedModelList(); }, 87},
    {"PackageVersion", [](const cFwFileParser& p) { p.getPackageVersion(); }, 99},
    {"images", [](const cFwFileParser& p) { p.getImages(); }, 111},
};

TEST(FwFileParser, EmptyFieldsRaiseBadImageNamingTheAccessor) {
  // This parser has parsed nothing, so its texts and its list are still empty.
  const cFwFileParser fresh;
  for (const AccessorCase& row : kAccessors) {
    SCOPED_TRACE(row.name);
    try {
      row.call(fresh);
      ADD_FAILURE() << "accessor returned";
    } catch (const hostkit::FirmwareBadImageException& e) {
      EXPECT_EQ(e.Code(), QX_E_FW_BAD_IMAGE);
      EXPECT_EQ(PayloadOf(e.Payload()), (nlohmann::json{{"file", "source/features/firmware/cFwFileParser"},
                                                        {"line", row.line},
                                                        {"component", "qxcntsae"}}));
    }
  }
}

TEST(FwFileParser, ReparseReplacesTextsAndSections) {
  // The first image differs from the second in format and in sections, so anything left over from
  // the first parse shows.
  FwImageFields two;
  two.fileFormat = "3";
  two.sections = {FwSection{}, FwSection{}};
  cFwFileParser parser;
  Parse(parser, BuildFwImage(two).bytes);
  ASSERT_EQ(parser.getImages().size(), 2U);

  FwImageFields none;
  none.sections.clear();
  Parse(parser, BuildFwImage(none).bytes);
  EXPECT_EQ(parser.getFileFormat(), "4");
  // Sections kept from the first parse would make this call return two entries instead of raising.
  EXPECT_THROW(parser.getImages(), hostkit::FirmwareBadImageException);
}

TEST(FwFileParser, HeaderLinesInAnyOrderAfterTheFirst) {
  const std::string bytes =
      "FileCRC::7\r\nPackageVersion::1.0.0a5\r\nSupportedModelList::A-1\r\nFileFormat::3\r\n"
      "HardwareTarget::EmbeddedController\r\nByteCount::2\r\n\r\nxy\r\n";
  cFwFileParser parser;
  Parse(parser, bytes);
  EXPECT_EQ(parser.getFileCRC(), "7");
  EXPECT_EQ(parser.getFileFormat(), "3");
  EXPECT_EQ(parser.getSupportedModelList(), "A-1");
  EXPECT_EQ(parser.getPackageVersion(), "1.0.0a5");
  // The letters xy occur nowhere earlier in the bytes, so find gives the payload's own offset.
  EXPECT_EQ(parser.getImages().at(0).offset, bytes.find("xy"));
}

// Payloads may hold anything, keys and section terminators included: the
// count alone decides where the next section begins.
TEST(FwFileParser, BuiltImagesParseBackToTheirFields) {
  // The fixed seed gives the same images in each run, so a failing round can be repeated.
  std::mt19937 random(20261218);
  // The NUL is made with a count because a string built from the literal "\0" would be empty.
  const std::string pieces[] = {"HardwareTarget::",   "ByteCount::",    "\r\n\r\n", "\r\n",
                                std::string(1, '\0'), "FileCRC::9\r\n", "z"};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    FwImageFields fields;
    // Formats 0 to 9 all have to parse: the parser keeps the text and does not judge the number.
    fields.fileFormat = std::to_string(random() % 10);
    fields.sections.clear();
    // There is at least one section, because getImages raises on an empty list.
    const int sectionCount = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < sectionCount; ++s) {
      FwSection section;
      section.target = "Target" + std::to_string(random() % 1000);
      // Removes the default payload, so that no pieces and no random bytes give a section of
      // length 0.
      section.payload.clear();
      const int parts = static_cast<int>(random() % 6);
      for (int p = 0; p < parts; ++p) section.payload += pieces[random() % std::size(pieces)];
      for (unsigned b = random() % 40; b > 0; --b) section.payload += static_cast<char>(random() & 0xFF);
      fields.sections.push_back(section);
    }
    const BuiltImage built = BuildFwImage(fields);
    cFwFileParser parser;
    Parse(parser, built.bytes);
    EXPECT_EQ(parser.getFileCRC(), built.fileCrc);
    EXPECT_EQ(parser.getFileFormat(), *fields.fileFormat);
    const std::vector<tFirmwareImage>& images = parser.getImages();
    // The sizes must agree before both lists are indexed together. A key inside a payload that was
    // taken for a real section would show here as a wrong count.
    ASSERT_EQ(images.size(), fields.sections.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
      EXPECT_EQ(images[i].hardwareTarget, fields.sections[i].target);
      EXPECT_EQ(images[i].byteCount, std::to_string(fields.sections[i].payload.size()));
      EXPECT_EQ(images[i].offset, built.payloadAt[i]);
    }
  }
}

}  // namespace
