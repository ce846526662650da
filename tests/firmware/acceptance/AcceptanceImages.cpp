/*
 * Turns field sets into image bytes. The With functions that return fields change one default and
 * can be passed on to Build or to a damaging function; the damaging ones edit the finished bytes,
 * so the checksum is not recomputed.
 */
#include "tests/firmware/acceptance/AcceptanceImages.h"

#include "includes/hostkit/HResultException.h"
#include "includes/hostkit/TranslateStatus.h"
#include "status/QxErrException.h"

namespace accepttest {

Image Build(const fwtest::FwImageFields& fields) { return fwtest::BuildFwImage(fields).Data(); }

fwtest::FwImageFields WithFormat(const char* format) {
  fwtest::FwImageFields fields;
  fields.fileFormat = format;
  return fields;
}

fwtest::FwImageFields WithModelList(const char* list) {
  fwtest::FwImageFields fields;
  fields.supportedModelList = list;
  return fields;
}

fwtest::FwImageFields WithVersion(const char* version) {
  fwtest::FwImageFields fields;
  fields.packageVersion = version;
  return fields;
}

fwtest::FwImageFields WithSections(std::vector<fwtest::FwSection> sections) {
  fwtest::FwImageFields fields;
  fields.sections = std::move(sections);
  return fields;
}

// Only the first line is swapped and the body stays byte for byte. The cut assumes the image
// starts with "FileCRC::", so `fields.lead` must be empty.
Image WithFileCrc(const fwtest::FwImageFields& fields, const std::function<std::string(const std::string&)>& edit) {
  const fwtest::BuiltImage built = fwtest::BuildFwImage(fields);
  const std::string firstLine = "FileCRC::" + built.fileCrc + "\r\n";
  const std::string bytes = "FileCRC::" + edit(built.fileCrc) + "\r\n" + built.bytes.substr(firstLine.size());
  return {bytes.begin(), bytes.end()};
}

Image WithPayloadFlipped(const fwtest::FwImageFields& fields) {
  const fwtest::BuiltImage built = fwtest::BuildFwImage(fields);
  Image image = built.Data();
  // Needs at least one section, and a last payload that is not empty, or the flipped byte would
  // lie outside it.
  image[built.payloadAt.back()] ^= 0x01;
  return image;
}

Image WithByteBeforeFirstLine() {
  fwtest::FwImageFields fields;
  fields.lead = " ";
  return Build(fields);
}

Image WithNegativeByteCount() {
  // %u negates modulo 2^32: -4294967278 is 18 to the parser.
  return Build(WithSections({fwtest::FwSection{"EmbeddedController", "-4294967278", std::string(18, 'p')}}));
}

Image WithByteCountBeforeTarget() {
  fwtest::FwImageFields fields;
  // The default section still writes its own ByteCount of 3 after the target, so the file holds
  // two differing counts.
  fields.beforeSections = "ByteCount::99999\r\n";
  return Build(fields);
}

// Exceptions of other types pass through to the caller.
HRESULT ResultOf(const std::function<void()>& run) {
  try {
    run();
    return S_OK;
  } catch (const hostkit::HResultException& e) {
    return e.Code();
  } catch (const qxerr::Exception& e) {
    return hostkit::TranslateStatus(e.Code());
  }
}

}  // namespace accepttest
