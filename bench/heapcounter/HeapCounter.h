// Live heap bytes through operator new in this program (a plug-in it loads
// resolves to the same operator new), with the highest value since a reset.
#pragma once

#include <cstdint>

namespace benchfw {

std::int64_t LiveHeapBytes();
// Sets the peak to the live bytes now.
void ResetHeapPeak();
std::int64_t HeapPeakBytes();

}  // namespace benchfw
