#include "propertybag/PropertyTable.h"

#include <cstddef>

PropertyTable::Ptr PropertyTable::CopyOf(const PropertyTable& source) {
  // One block for every node and text, so a copy costs one allocation instead of
  // one or two per property. A block that falls short only sends the rest to the heap.
  constexpr std::size_t kNodeLinks = 4 * sizeof(void*);  // colour and three links of a tree node
  constexpr std::size_t kNodeBytes =
      (kNodeLinks + sizeof(Values::value_type) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  std::size_t bytes = source.values.size() * kNodeBytes;
  for (const auto& entry : source.values) bytes += ExtraBytesOf(entry.second);
  Ptr copy(new PropertyTable);
  copy->memory.Reserve(bytes);
  // Copied tree for tree, without searching or rebalancing; each text lands in the
  // copy's memory.
  copy->values = source.values;
  return copy;
}
