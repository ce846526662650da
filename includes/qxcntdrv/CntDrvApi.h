// The controller driver's C interface as this plug-in binds it: function types,
// exported names and the status codes that mean something to us.
#pragma once

#include <cstdint>

namespace qxcntdrv {

using Status = std::int32_t;
using Handle = std::uint64_t;

extern "C" {
using OpenControllerFn = Status (*)(Handle* controller);
using CloseControllerFn = Status (*)(Handle controller);
// size is in/out and counts the terminating NUL; a null buffer asks for the size.
using GetAttributeUTF8Fn = Status (*)(Handle controller, std::uint32_t attribute, char* buffer, std::uint64_t* size);
using GetAttributeU32Fn = Status (*)(Handle controller, std::uint32_t attribute, std::uint32_t* value);
using GetAttributeI32Fn = Status (*)(Handle controller, std::uint32_t attribute, std::int32_t* value);
using GetAttributeDBLFn = Status (*)(Handle controller, std::uint32_t attribute, double* value);
using SetAttributeUTF8Fn = Status (*)(Handle controller, std::uint32_t attribute, const char* value);
using SetAttributeU32Fn = Status (*)(Handle controller, std::uint32_t attribute, std::uint32_t value);
using UpdateFirmware2Fn = Status (*)(Handle controller, const void* payload, std::uint64_t byteCount,
                                     std::uint32_t force);
using PerformSelfTestFn = Status (*)(Handle controller, std::uint32_t mode);

using OpenWatchdogFn = Status (*)(Handle* watchdog);
using CloseWatchdogFn = Status (*)(Handle watchdog);
using PetWatchdogFn = Status (*)(Handle watchdog);
using StartWatchdogTimerFn = Status (*)(Handle watchdog);
using StopWatchdogTimerFn = Status (*)(Handle watchdog);
using WaitForWatchdogNotificationFn = Status (*)(Handle watchdog, std::uint32_t* notification);
using CancelWaitForWatchdogNotificationFn = Status (*)(Handle watchdog);
}

constexpr const char* kLibraryName = "libqxcntdrv.so.1";

// Driver status codes, written as the driver's base minus an offset.
constexpr Status kBase = -26930;
constexpr Status kBufferTooSmall = kBase;      // size query of a text attribute
constexpr Status kNotSupported = kBase - 4;    // -26934
constexpr Status kNoPrivilege = kBase - 6;     // -26936
constexpr Status kGeneralFailure = kBase - 7;  // -26937
constexpr Status kImageInvalid = kBase - 8;    // -26938
constexpr Status kUpdateFailed = kBase - 10;   // -26940

// The top four bits of an attribute identifier give its value kind.
constexpr std::uint32_t kKindText = 1;
constexpr std::uint32_t kKindUnsigned = 2;
constexpr std::uint32_t AttributeKind(std::uint32_t attribute) { return attribute >> 28; }

}  // namespace qxcntdrv
