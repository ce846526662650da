// The tags of the item's properties that qxhost reads by name.
#pragma once

#include <cstdint>

namespace qxhost::tag {

constexpr std::uint32_t kManufacturer = 0x01004000;
constexpr std::uint32_t kModel = 0x01006000;
constexpr std::uint32_t kSerialNumber = 0x01007000;
constexpr std::uint32_t kItemName = 0x0101D000;
constexpr std::uint32_t kSensorReading = 0x0102E000;
constexpr std::uint32_t kFirmwareVersion = 0x0102F000;
constexpr std::uint32_t kFilePattern = 0x0104B000;
constexpr std::uint32_t kSensorCount = 0x01064000;
constexpr std::uint32_t kSensorName = 0x01065000;
constexpr std::uint32_t kHardwareRevision = 0x01075000;
constexpr std::uint32_t kSensorState = 0x01089000;
constexpr std::uint32_t kModuleName = 0x1C000000;
constexpr std::uint32_t kModuleFirmware = 0x1C001000;
constexpr std::uint32_t kModuleChannels = 0x1C002000;
constexpr std::uint32_t kRecordCount = 0x1C00A000;
constexpr std::uint32_t kRecordName = 0x1C00B000;
constexpr std::uint32_t kRecordDevice = 0x1C00C000;
constexpr std::uint32_t kRecordType = 0x1C00D000;
constexpr std::uint32_t kRecordModel = 0x1C00E000;
constexpr std::uint32_t kRecordSize = 0x1C00F000;
constexpr std::uint32_t kStorageCapacity = 0x1C014000;
constexpr std::uint32_t kStorageUsed = 0x1C015000;
constexpr std::uint32_t kStorageFree = 0x1C016000;
constexpr std::uint32_t kControllerState = 0x1C017000;

}  // namespace qxhost::tag
