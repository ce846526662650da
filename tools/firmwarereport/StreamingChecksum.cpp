/*
 * Carries one CRC register from piece to piece, choosing between the two kernels once, on the
 * first non-empty piece.
 */
#include "tools/firmwarereport/StreamingChecksum.h"

#include "includes/crc32/Crc32Kernels.h"

namespace qxfwtool {

void StreamingChecksum::Add(const std::uint8_t* data, std::size_t length) noexcept {
  if (length == 0) return;
  static const bool folding = Crc32ClmulSupported();
  reg_ = folding ? qxcrc::UpdateClmul(reg_, data, length) : qxcrc::UpdateTable(reg_, data, length);
  added_ = true;
}

}  // namespace qxfwtool
