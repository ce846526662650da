// Typed access to the controller's own property tags (the 0x1Cxxxxxx range).
#pragma once

#include <cstdint>
#include <string>

#include "includes/hostkit/propbag/PropertyBagHandle.h"

namespace hostkit {

// Ties each controller tag to a value type and a shape at compile time, so that Set in
// PropertyBagHandle picks the Store overload and the index limit from the tag alone. The class
// adds no state: the bag sits in the virtual base, so an accessor combined with this one works on
// the same handle.
class ControllerPropertyBagAccessor : public virtual PropertyBagHandle {
 public:
  static constexpr PlainTag<std::string> kOptionalTextA{0x1C000000};
  static constexpr PlainTag<std::string> kOptionalTextB{0x1C001000};
  static constexpr PlainTag<std::string> kOptionalNumberText{0x1C002000};
  static constexpr PlainTag<std::uint32_t> kRecordCount{0x1C00A000};
  // The list bases lie 0x1000 apart, so the last element, 0x1C00B000 + 4094 = 0x1C00BFFE, stays
  // below kRecordText1.
  static constexpr ListTag<std::string> kRecordText3{0x1C00B000};
  static constexpr ListTag<std::string> kRecordText1{0x1C00C000};
  static constexpr ListTag<std::string> kRecordText2{0x1C00D000};
  static constexpr ListTag<std::string> kRecordText4{0x1C00E000};
  static constexpr ListTag<double> kRecordSize{0x1C00F000};
  static constexpr PlainTag<std::uint32_t> kRecordTotal{0x1C014000};
  static constexpr PlainTag<std::uint32_t> kRecordUsed{0x1C015000};
  static constexpr PlainTag<std::uint32_t> kRecordFree{0x1C016000};
  static constexpr PlainTag<std::uint32_t> kControllerState{0x1C017000};

 protected:
  ControllerPropertyBagAccessor() = default;
  ~ControllerPropertyBagAccessor() = default;
};

}  // namespace hostkit
