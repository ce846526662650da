#include "tests/firmware/acceptance/AcceptanceCases.h"

#include <iterator>
#include <string>

#include "includes/firmwareImageUtils.h"
#include "includes/hostkit/HResultExceptions.h"

namespace accepttest {

namespace {

using fwtest::FwImageFields;
using fwtest::FwSection;
using Outcome = nQxControllerSysApiExpert_16_2::FirmwareAcceptanceOutcome;

// The builder's defaults already fit kModel and are newer than kInstalled. Rows using this image
// therefore vary only the controller's side, such as the installed version or the force flag.
Image Default() { return Build({}); }

// Resetting the field drops the whole line, which fails the parse with E_FAIL. WithVersion("") is
// a different case: the line stays with an empty value, the parse succeeds and CheckPackageVersion
// refuses it.
Image NoPackageVersion() {
  FwImageFields fields;
  fields.packageVersion.reset();
  return Build(fields);
}

Image WithByteCountText(const std::string& byteCount) {
  return Build(WithSections({FwSection{"EmbeddedController", byteCount, "abc"}}));
}

// The builder hashes the shortened body, so FileCRC still matches and the refusal comes from
// CheckSections, not from the checksum.
Image NoCompleteSection() {
  FwImageFields fields;
  fields.tail = "";  // the parser needs a byte after the payload
  return Build(fields);
}

}  // namespace

extern const AcceptanceCase kAcceptanceCases[];
const AcceptanceCase kAcceptanceCases[] = {
    {"a correct image is accepted", Default, kModel, kInstalled, false, Outcome::Accepted, S_OK, ""},
    {"an empty image is bad", [] { return Image{}; }, kModel, kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE,
     "CheckFirstLine"},
    {"an image of 8 bytes is refused by the begin", [] { return Image(8, 'F'); }, kModel, kInstalled, false,
     Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckFirstLine"},
    {"a byte before FileCRC:: is refused by the begin", accepttest::WithByteBeforeFirstLine, kModel, kInstalled, false,
     Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckFirstLine"},
    {"a header value beyond the limit is bad before it is copied",
     [] { return Build(WithModelList(std::string(qxfw::kMaxValueLength + 1, 'M').c_str())); }, kModel, kInstalled,
     false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "ParseHeader"},
    {"a header value of exactly the limit is read",
     [] { return Build(WithModelList(std::string(qxfw::kMaxValueLength, 'M').c_str())); }, kModel, kInstalled, false,
     Outcome::Refused, QX_E_FW_WRONG_ITEM, "CheckModel"},
    {"a section value beyond the limit is bad",
     [] {
       // The limit holds for section values as well as header values. The empty braces leave
       // byteCount unset, so the builder writes the payload's true length, 3, and only the target
       // is at fault.
       return Build(WithSections({FwSection{std::string(qxfw::kMaxValueLength + 1, 'T'), {}, "abc"}}));
     },
     kModel, kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "ParseHeader"},
    {"a missing header line fails the parse", NoPackageVersion, kModel, kInstalled, false, Outcome::Refused, E_FAIL,
     "ParseHeader"},

    {"FileFormat 3 is accepted", [] { return Build(WithFormat("3")); }, kModel, kInstalled, false, Outcome::Accepted,
     S_OK, ""},
    {"FileFormat 2 is bad", [] { return Build(WithFormat("2")); }, kModel, kInstalled, false, Outcome::Refused,
     QX_E_FW_BAD_IMAGE, "CheckFileFormat"},
    {"FileFormat 0 is bad", [] { return Build(WithFormat("0")); }, kModel, kInstalled, false, Outcome::Refused,
     QX_E_FW_BAD_IMAGE, "CheckFileFormat"},
    {"FileFormat without digits reads as 0", [] { return Build(WithFormat("four")); }, kModel, kInstalled, false,
     Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckFileFormat"},
    {"an empty FileFormat is bad", [] { return Build(WithFormat("")); }, kModel, kInstalled, false, Outcome::Refused,
     QX_E_FW_BAD_IMAGE, "CheckFileFormat"},
    {"FileFormat 5 needs newer software", [] { return Build(WithFormat("5")); }, kModel, kInstalled, false,
     Outcome::Refused, QX_E_FW_NEWER_VERSION, "CheckFileFormat"},
    {"FileFormat is read like strtol: space, sign, zeros, trailing text",
     [] { return Build(WithFormat(" +0004 rev")); }, kModel, kInstalled, false, Outcome::Accepted, S_OK, ""},
    {"FileFormat -1 is 0xFFFFFFFF in 32 bits", [] { return Build(WithFormat("-1")); }, kModel, kInstalled, false,
     Outcome::Refused, QX_E_FW_NEWER_VERSION, "CheckFileFormat"},
    {"FileFormat keeps only the low 32 bits", [] { return Build(WithFormat("4294967300")); }, kModel, kInstalled, false,
     Outcome::Accepted, S_OK, ""},
    {"an overlong FileFormat saturates like strtol", [] { return Build(WithFormat("123456789012345678901234567890")); },
     kModel, kInstalled, false, Outcome::Refused, QX_E_FW_NEWER_VERSION, "CheckFileFormat"},

    {"list without the prefix matches a prefixed model", [] { return Build(WithModelList("A-1")); }, "QX A-1",
     kInstalled, false, Outcome::Accepted, S_OK, ""},
    {"prefixed list matches a model without the prefix", [] { return Build(WithModelList("QX A-1")); }, "A-1",
     kInstalled, false, Outcome::Accepted, S_OK, ""},
    {"another model is the wrong item", [] { return Build(WithModelList("QX A-2")); }, "QX A-1", kInstalled, false,
     Outcome::Refused, QX_E_FW_WRONG_ITEM, "CheckModel"},
    {"a list of models is compared as one text", [] { return Build(WithModelList("A-1,A-2")); }, "A-1", kInstalled,
     false, Outcome::Refused, QX_E_FW_WRONG_ITEM, "CheckModel"},
    {"the prefix needs its space", [] { return Build(WithModelList("QXA-1")); }, "A-1", kInstalled, false,
     Outcome::Refused, QX_E_FW_WRONG_ITEM, "CheckModel"},
    {"the prefix is case sensitive", [] { return Build(WithModelList("qx A-1")); }, "A-1", kInstalled, false,
     Outcome::Refused, QX_E_FW_WRONG_ITEM, "CheckModel"},
    {"a trailing space is a different model", [] { return Build(WithModelList("A-1 ")); }, "A-1", kInstalled, false,
     Outcome::Refused, QX_E_FW_WRONG_ITEM, "CheckModel"},
    {"an empty model list is bad", [] { return Build(WithModelList("")); }, "A-1", kInstalled, false, Outcome::Refused,
     QX_E_FW_BAD_IMAGE, "CheckModel"},

    {"a changed payload fails the checksum", [] { return accepttest::WithPayloadFlipped({}); }, kModel, kInstalled,
     false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckChecksum"},
    {"FileCRC is read like strtoul: sign and leading zeros",
     [] { return accepttest::WithFileCrc({}, [](const std::string& crc) { return "+000" + crc; }); }, kModel,
     kInstalled, false, Outcome::Accepted, S_OK, ""},
    {"FileCRC beyond 32 bits does not wrap onto the checksum",
     [] {
       // Adding 2^32 leaves the low 32 bits equal to the correct checksum, so a reader that
       // dropped the high bits would accept this file. FileFormat does drop them; FileCRC must
       // not. The sum needs 64 bits, hence stoull.
       return accepttest::WithFileCrc(
           {}, [](const std::string& crc) { return std::to_string(std::stoull(crc) + 0x100000000ull); });
     },
     kModel, kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckChecksum"},
    {"a FileCRC that is not a number fails the checksum",
     [] { return accepttest::WithFileCrc({}, [](const std::string&) { return std::string("none"); }); }, kModel,
     kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckChecksum"},

    {"two sections are bad even for the controller",
     [] {
       // Both sections are complete and name the controller, which leaves their number as the only
       // reason to refuse.
       return Build(WithSections({FwSection{}, FwSection{}}));
     },
     kModel, kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckSections"},
    {"no complete section is bad", NoCompleteSection, kModel, kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE,
     "CheckSections"},
    {"another target needs newer software",
     [] {
       // A single complete section with a matching checksum: only the target's name differs from
       // the default, and the result is a newer version needed, not a bad image.
       return Build(WithSections({FwSection{"Bootloader", {}, "abc"}}));
     },
     kModel, kInstalled, false, Outcome::Refused, QX_E_FW_NEWER_VERSION, "CheckSections"},

    {"a leading zero in the version is bad", [] { return Build(WithVersion("021.8.0f1")); }, kModel, kInstalled, false,
     Outcome::Refused, QX_E_FW_BAD_VERSION, "CheckPackageVersion"},
    {"minor 16 is bad", [] { return Build(WithVersion("21.16.0f1")); }, kModel, kInstalled, false, Outcome::Refused,
     QX_E_FW_BAD_VERSION, "CheckPackageVersion"},
    {"an unknown phase is bad", [] { return Build(WithVersion("21.8.0x1")); }, kModel, kInstalled, false,
     Outcome::Refused, QX_E_FW_BAD_VERSION, "CheckPackageVersion"},
    {"version 0 is bad", [] { return Build(WithVersion("0.0.0d0")); }, kModel, kInstalled, false, Outcome::Refused,
     QX_E_FW_BAD_VERSION, "CheckPackageVersion"},
    {"an empty version is bad", [] { return Build(WithVersion("")); }, kModel, kInstalled, false, Outcome::Refused,
     QX_E_FW_BAD_IMAGE, "CheckPackageVersion"},
    // The controller would store the text and no later property request could read it back.
    {"a version that is not UTF-8 after its build is bad", [] { return Build(WithVersion("21.8.0f160\xFF")); }, kModel,
     kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckPackageVersion"},
    {"a version that is not UTF-8 is bad before it is parsed", [] { return Build(WithVersion("\xC3(")); }, kModel,
     kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckPackageVersion"},
    {"a version holding a NUL is bad",
     [] {
       FwImageFields fields;
       fields.packageVersion = std::string("21.8.0f160\0x", 12);
       return Build(fields);
     },
     kModel, kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckPackageVersion"},
    {"a version with UTF-8 text after its build is read", [] { return Build(WithVersion("21.8.0f160 \xC3\xA9")); },
     kModel, kInstalled, false, Outcome::Accepted, S_OK, ""},

    {"the same version is skipped", Default, kModel, "21.8.0f158", false, Outcome::SkippedSameVersion, S_OK, ""},
    {"the same version is installed when forced", Default, kModel, "21.8.0f158", true, Outcome::Accepted, S_OK, ""},
    {"an older version is refused", [] { return Build(WithVersion("21.7.0f200")); }, kModel, "21.8.0f158", false,
     Outcome::Refused, QX_E_FW_OLDER_VERSION, "CompareWithInstalled"},
    {"an older version is installed when forced", [] { return Build(WithVersion("21.7.0f200")); }, kModel, "21.8.0f158",
     true, Outcome::Accepted, S_OK, ""},
    {"a beta is older than the final build", [] { return Build(WithVersion("21.8.0b158")); }, kModel, "21.8.0f158",
     false, Outcome::Refused, QX_E_FW_OLDER_VERSION, "CompareWithInstalled"},
    {"an unreadable installed version lets the update go ahead", [] { return Build(WithVersion("1.0.0d1")); }, kModel,
     "none", false, Outcome::Accepted, S_OK, ""},
    {"installed version 0 is a valid version", Default, kModel, "0.0.0d0", false, Outcome::Accepted, S_OK, ""},

    {"the model is judged before the checksum", [] { return accepttest::WithPayloadFlipped(WithModelList("QX B-7")); },
     kModel, kInstalled, false, Outcome::Refused, QX_E_FW_WRONG_ITEM, "CheckModel"},
    {"the format is judged before the model",
     [] {
       // Format 9 and the wrong model would each refuse alone; the expected NEWER_VERSION shows
       // that the format wins.
       FwImageFields fields = WithFormat("9");
       fields.supportedModelList = "QX B-7";
       return Build(fields);
     },
     kModel, kInstalled, false, Outcome::Refused, QX_E_FW_NEWER_VERSION, "CheckFileFormat"},
    {"image checks come before the version",
     [] {
       // The version text is unreadable and there is one section too many. BAD_IMAGE from
       // CheckSections, not BAD_VERSION, proves the order.
       FwImageFields fields = WithVersion("bad");
       fields.sections = {FwSection{}, FwSection{}};
       return Build(fields);
     },
     kModel, kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckSections"},

    {"a ByteCount the thread reads past the image fails the update", accepttest::WithNegativeByteCount, kModel,
     kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckPayloadBounds"},
    {"a ByteCount before the target is the one the thread writes", accepttest::WithByteCountBeforeTarget, kModel,
     kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckPayloadBounds"},
    {"nothing is written when the version is installed", accepttest::WithNegativeByteCount, kModel, "21.8.0f158", false,
     Outcome::SkippedSameVersion, S_OK, ""},
    // The update would hand the controller an empty payload.
    {"ByteCount 0 is bad", [] { return WithByteCountText("0"); }, kModel, kInstalled, false, Outcome::Refused,
     QX_E_FW_BAD_IMAGE, "CheckPayloadBounds"},
    {"ByteCount -0 reads as 0", [] { return WithByteCountText("-0"); }, kModel, kInstalled, false, Outcome::Refused,
     QX_E_FW_BAD_IMAGE, "CheckPayloadBounds"},
    {"a hexadecimal ByteCount reads as 0", [] { return WithByteCountText("0x19"); }, kModel, kInstalled, false,
     Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckPayloadBounds"},
    {"an empty ByteCount with the number on the next line reads as 0", [] { return WithByteCountText("\r\n3"); },
     kModel, kInstalled, false, Outcome::Refused, QX_E_FW_BAD_IMAGE, "CheckPayloadBounds"},
    {"a ByteCount one byte short of the image's end is written", [] { return WithByteCountText("3"); }, kModel,
     kInstalled, false, Outcome::Accepted, S_OK, ""},
};

// The header declares the array without a bound, so users of it cannot take its size themselves.
// The count is computed here, where the full array is visible, and follows added rows.
const std::size_t kAcceptanceCaseCount = std::size(kAcceptanceCases);

}  // namespace accepttest
