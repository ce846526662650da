// Feeds arbitrary bytes to the firmware file parser as an image, then checks
// what a caller relies on: every listed payload starts inside the image, in
// file order, and the checksum over the header's tail is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "includes/firmwareImageUtils.h"
#include "includes/hostkit/HResultException.h"
#include "source/features/firmware/cFwFileParser.h"
#include "status/QxErrException.h"

namespace {

constexpr std::size_t kMaxImage = 1U << 20;

void Require(bool condition) {
  if (!condition) std::abort();
}

const std::vector<nQxControllerSysApiExpert_16_2::tFirmwareImage>* ImagesOf(
    const nQxControllerSysApiExpert_16_2::cFwFileParser& parser) {
  try {
    return &parser.getImages();
  } catch (const hostkit::HResultException&) {
    return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxImage) return 0;
  const auto length = static_cast<std::uint32_t>(size);
  nQxControllerSysApiExpert_16_2::cFwFileParser parser;
  try {
    parser.parse(data, length);
  } catch (const qxerr::Exception&) {
  } catch (const hostkit::HResultException&) {
  }

  if (const auto* images = ImagesOf(parser)) {
    std::uint64_t previous = 0;
    for (const auto& image : *images) {
      Require(image.offset < length);
      Require(previous == 0 || image.offset > previous);
      previous = image.offset;
    }
  }

  // The acceptance check hashes everything after the "FileCRC::" line.
  try {
    const std::uint64_t skip = parser.getFileCRC().size() + 11;
    if (skip <= length) {
      const auto tail = static_cast<std::uint32_t>(length - skip);
      Require(computeCrc32(data + skip, tail) == computeCrc32Reference(data + skip, tail));
    }
  } catch (const hostkit::HResultException&) {
  }
  return 0;
}
