// A property tag together with the value type stored under it and whether it is
// the base of a list, so a setter cannot store the wrong type or forget an index.
#pragma once

#include "hostapi/HostTypes.h"

namespace hostkit {

enum class TagShape { Plain, List };

template <class T, TagShape Shape>
struct BagTag {
  ULONG base;
};

template <class T>
using PlainTag = BagTag<T, TagShape::Plain>;
template <class T>
using ListTag = BagTag<T, TagShape::List>;

// List elements are base + index; the low 12 bits of a tag hold the index.
constexpr ULONG kMaxListIndex = 4094;

}  // namespace hostkit
