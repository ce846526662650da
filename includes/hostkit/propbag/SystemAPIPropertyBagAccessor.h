// Typed access to the host's general property tags (the 0x01xxxxxx range).
#pragma once

#include <cstdint>
#include <string>

#include "includes/hostkit/propbag/PropertyBagHandle.h"

namespace hostkit {

// Fixes the value type and shape of the host's tags, so a caller of Set supplies a tag, a value
// and, for a list, an index. The constants hold no bag data: values go to the bag in
// PropertyBagHandle. Virtual derivation keeps that handle single when a composite joins this
// accessor with another.
class SystemAPIPropertyBagAccessor : public virtual PropertyBagHandle {
 public:
  // Tags whose meaning the host defines but this system does not use are named by value.
  static constexpr PlainTag<bool> kTag01001000{0x01001000};
  static constexpr PlainTag<std::uint32_t> kTag01002000{0x01002000};
  static constexpr PlainTag<std::uint32_t> kTag01003000{0x01003000};
  static constexpr PlainTag<std::string> kManufacturerName{0x01004000};
  static constexpr PlainTag<std::uint32_t> kTag01005000{0x01005000};
  static constexpr PlainTag<std::string> kModelName{0x01006000};
  static constexpr PlainTag<std::string> kSerialNumber{0x01007000};
  static constexpr PlainTag<bool> kTag01008000{0x01008000};
  // Signed, unlike kTag01005000: Set converts the value to the tag's type before Store is chosen,
  // so this one reaches SetInt and not SetUInt.
  static constexpr PlainTag<std::int32_t> kTag0101C000{0x0101C000};
  // Element 3 is stored under 0x0101D003. Every base here has its low 12 bits clear, so an index
  // up to 4094 cannot run into another tag.
  static constexpr ListTag<std::string> kItemName{0x0101D000};
  static constexpr ListTag<GUID> kTag01022000{0x01022000};
  static constexpr PlainTag<std::int32_t> kTag01024000{0x01024000};
  static constexpr PlainTag<std::int32_t> kTag0102A000{0x0102A000};
  static constexpr ListTag<double> kSensorReading{0x0102E000};
  static constexpr PlainTag<std::string> kFirmwareVersion{0x0102F000};
  static constexpr PlainTag<std::uint32_t> kTag01037000{0x01037000};
  static constexpr PlainTag<bool> kTag01038000{0x01038000};
  static constexpr PlainTag<std::int32_t> kTag01039000{0x01039000};
  static constexpr ListTag<std::uint32_t> kTag0103A000{0x0103A000};
  static constexpr PlainTag<std::string> kTag0103C000{0x0103C000};
  static constexpr PlainTag<std::string> kTag0103D000{0x0103D000};
  // Set takes a bool for this tag, so an integer argument such as 2 becomes true and the bag
  // receives 1.
  static constexpr PlainTag<bool> kFirmwareFileSupported{0x0104A000};
  static constexpr PlainTag<std::string> kFirmwareFilePattern{0x0104B000};
  static constexpr PlainTag<std::int32_t> kFurtherFilePatternCount{0x0104C000};
  static constexpr ListTag<std::string> kFurtherFilePattern{0x0104D000};
  static constexpr PlainTag<std::int32_t> kSensorCount{0x01064000};
  static constexpr ListTag<std::string> kSensorName{0x01065000};
  static constexpr ListTag<double> kSensorValue2{0x01066000};
  static constexpr ListTag<double> kSensorValue3{0x01067000};
  static constexpr PlainTag<std::string> kHardwareRevision{0x01075000};
  static constexpr PlainTag<std::uint32_t> kTag01086000{0x01086000};
  static constexpr ListTag<std::int32_t> kSensorState{0x01089000};

 protected:
  // A most-derived class that does not initialise PropertyBagHandle itself ends up with no bag, so
  // it must pass one on, as the composite does.
  SystemAPIPropertyBagAccessor() = default;
  ~SystemAPIPropertyBagAccessor() = default;
};

}  // namespace hostkit
