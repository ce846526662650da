// The lines that raise sites write into an error payload, for the sites whose
// line is fixed. A payload's "line" is part of the contract with the host: a
// host (and whoever reads its logs) tells failures apart by file and line, so
// these sites keep the line they always reported, wherever the raising code
// sits in its file today. Each group names the "file" its payloads carry.
#pragma once

#include <cstdint>

namespace qxline {

// "source/cControllerDevice": the item's raise sites, in whichever of its files they are.
namespace device {
constexpr std::uint32_t kLockRefused = 687;
constexpr std::uint32_t kBadKind = 701;
constexpr std::uint32_t kBadFileType = 710;
constexpr std::uint32_t kImageTooSmall = 719;
constexpr std::uint32_t kNotAFirmwareFile = 725;
constexpr std::uint32_t kTokenHeld = 731;
constexpr std::uint32_t kBusyState = 751;
constexpr std::uint32_t kNotPermitted = 1064;
constexpr std::uint32_t kTokenRace = 1091;
// The lines these sites have reported since the item was split into several files.
constexpr std::uint32_t kSensorNotUnsigned = 61;
constexpr std::uint32_t kSensorReadFailed = 83;
constexpr std::uint32_t kOptionalNumberText = 178;
constexpr std::uint32_t kTooManyRecords = 186;
constexpr std::uint32_t kUpdateNotBegun = 178;
constexpr std::uint32_t kTokenMismatch = 179;
}  // namespace device

// "source/features/firmware/cFwFileParser"
namespace parser {
constexpr std::uint32_t kFileCrc = 63;
constexpr std::uint32_t kFileFormat = 75;
constexpr std::uint32_t kSupportedModelList = 87;
constexpr std::uint32_t kPackageVersion = 99;
constexpr std::uint32_t kImages = 111;
constexpr std::uint32_t kPayloadOutside = 117;
constexpr std::uint32_t kValueTooLong = 123;
}  // namespace parser

// "includes/cCntDrvWrapper_ex": one line per driver operation.
namespace driver {
constexpr std::uint32_t kOpenController = 58;
constexpr std::uint32_t kGetAttributeUTF8 = 117;
constexpr std::uint32_t kGetAttributeU32 = 131;
constexpr std::uint32_t kGetAttributeI32 = 145;
constexpr std::uint32_t kGetAttributeDBL = 159;
constexpr std::uint32_t kSetAttributeUTF8 = 173;
constexpr std::uint32_t kSetAttributeU32 = 187;
constexpr std::uint32_t kUpdateFirmware2 = 203;
constexpr std::uint32_t kPerformSelfTest = 215;
}  // namespace driver

// "includes/cCntDrvDynLib": the completeness checks of the bound functions.
namespace dynlib {
constexpr std::uint32_t kWatchdogIncomplete = 172;
constexpr std::uint32_t kControllerIncomplete = 199;
}  // namespace dynlib

// "includes/qxdynlib/dynload"
namespace dynload {
constexpr std::uint32_t kLoadFailure = 65;
constexpr std::uint32_t kSymbolFailure = 140;
}  // namespace dynload

// "includes/hostkit/BinaryImageHandle"
namespace image {
constexpr std::uint32_t kByteCount = 79;
constexpr std::uint32_t kBytes = 91;
}  // namespace image

// "includes/oskit/quarks/synchronization"
namespace mutex {
constexpr std::uint32_t kCreateFailure = 623;
}  // namespace mutex

// "includes/oskit/protons/thread/tThreadController" (already running) and
// "includes/oskit/quarks/thread" (the primitive's failures).
namespace thread {
constexpr std::uint32_t kAlreadyRunning = 56;
constexpr std::uint32_t kAttributes = 614;
constexpr std::uint32_t kCreate = 652;
}  // namespace thread

// "qx/util/osdep/LocalDateTimeToAbsTime" and "qx/util/osdep/AbsTimeToString"
namespace time {
constexpr std::uint32_t kLocalToAbsTime = 44;
constexpr std::uint32_t kAbsTimeToLocal = 104;
}  // namespace time

}  // namespace qxline
