// Driver attributes the controller classes read. The top four bits give the
// value kind (qxcntdrv::AttributeKind); list attributes are a base plus the
// element index.
#pragma once

#include <cstdint>

namespace nQxControllerSysApiExpert_16_2 {
namespace attribute {

constexpr std::uint32_t kModelName = 0x10000100;
constexpr std::uint32_t kSerialNumber = 0x10000200;
constexpr std::uint32_t kHardwareRevision = 0x10000300;
constexpr std::uint32_t kFirmwareVersion = 0x10000400;
constexpr std::uint32_t kControllerKind = 0x20000500;
// The optional trio: two texts and a number the controller may lack, published together or not at all.
constexpr std::uint32_t kOptionalTextA = 0x10006400;
constexpr std::uint32_t kOptionalTextB = 0x10006500;
constexpr std::uint32_t kOptionalNumber = 0x20006600;
constexpr std::uint32_t kFirmwareFilesSupported = 0x2001F400;
constexpr std::uint32_t kControllerState = 0x20051400;

constexpr std::uint32_t kRecordCount = 0x2000CB00;
constexpr std::uint32_t kRecordText1 = 0x1000CC00;
constexpr std::uint32_t kRecordText2 = 0x1000CD00;
constexpr std::uint32_t kRecordText4 = 0x1000CE00;
constexpr std::uint32_t kRecordText3 = 0x1000CF00;
constexpr std::uint32_t kRecordSize = 0x2000D000;
constexpr std::uint32_t kRecordTotal = 0x2000C800;
constexpr std::uint32_t kRecordUsed = 0x2000C900;
constexpr std::uint32_t kRecordFree = 0x2000CA00;

}  // namespace attribute
}  // namespace nQxControllerSysApiExpert_16_2
