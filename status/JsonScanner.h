// Finds where a JSON object or array ends, so members can be appended before it.
#pragma once

#include <cstddef>

namespace qxjson {

// [begin, end) must be exactly one object or array, optionally followed by
// white space. Returns its final '}' or ']', or null for any other text.
const char* FindContainerEnd(const char* begin, const char* end);

}  // namespace qxjson
