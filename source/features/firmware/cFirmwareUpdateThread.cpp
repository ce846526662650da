#include "source/features/firmware/cFirmwareUpdateThread.h"

#include <optional>

#include "includes/hostkit/HResultExceptions.h"
#include "source/cControllerDevice.h"
#include "source/cControllerDeviceFirmwareAcceptance.h"
#include "status/QxErrException.h"
#include "status/StatusNames.h"

namespace nQxControllerSysApiExpert_16_2 {

namespace {

constexpr std::int32_t kStateApplied = 4;
constexpr std::int32_t kStateFailed = 5;
constexpr std::int32_t kNoProgress = -1;
constexpr std::uint32_t kNullDeviceLine = 53;
constexpr std::uint32_t kInstalledVersionAttribute = 0x10000400;

constexpr std::int32_t kDriverImageInvalid = -26938;
constexpr std::int32_t kDriverNoPrivileges = -26936;
constexpr std::int32_t kDriverNotSupported = -26934;
constexpr std::int32_t kDriverUnexpected = -26940;

// Built when the library is loaded, so a failed update never has to allocate
// its message from scratch.
const std::string kInvalidFileMessage =
    "The system failed to update the firmware because the firmware file is invalid. Obtain the latest version of "
    "the firmware file and update again. If this error persists, contact QX support.";
const std::string kNoPrivilegesMessage =
    "The system failed to update the firmware due to insufficient privileges. You must have administrator "
    "privileges to perform this operation.";
const std::string kFailedMessage = "The firmware failed to update.";
const std::string kUnexpectedMessage =
    "The firmware unexpectedly failed to update. The system may fail to reboot if the update is not successfully "
    "applied. Please re-attempt the update until it applies successfully. If this error persists, contact QX "
    "support.";
const std::string kVersionMismatchMessage =
    "The system failed to update the firmware due to mismatched software version. Please install the latest QX "
    "software for this device and retry the firmware update. If this error persists, contact QX support.";
const std::string kRebootMessage =
    "Reboot the controller to update the firmware. You may be prompted to update additional controller "
    "components. Follow the on-screen instructions to complete all updates.";
const std::string kNoMessage;

const std::string& MessageForDriverStatus(std::int32_t status) {
  switch (status) {
    case kDriverImageInvalid:
      return kInvalidFileMessage;
    case kDriverNoPrivileges:
      return kNoPrivilegesMessage;
    case kDriverNotSupported:
      return kVersionMismatchMessage;
    case kDriverUnexpected:
      return kUnexpectedMessage;
    default:
      return kFailedMessage;
  }
}

cControllerDevice* RequireDevice(cControllerDevice* device) {
  if (device == nullptr) {
    QX_THROW_STATUS_AT(nOSKITS100::tStatus::kSoftwareFault, qxstatus::kSoftwareFaultName, kNullDeviceLine);
  }
  return device;
}

}  // namespace

// The image handle is a member, so a refused device also gives its reference back.
cFirmwareUpdateThread::cFirmwareUpdateThread(IUnknown* image, std::uint32_t force, cControllerDevice* device)
    : image_(image), force_(force), device_(RequireDevice(device)) {}

cFirmwareUpdateThread::~cFirmwareUpdateThread() = default;

void cFirmwareUpdateThread::run() {
  std::int32_t state = kStateApplied;
  const std::string* message = &kRebootMessage;
  try {
    if (!WriteImage()) {
      state = kStateFailed;
      message = &kInvalidFileMessage;
    }
  } catch (const qxerr::Exception& e) {
    state = kStateFailed;
    message = &MessageForDriverStatus(e.Code());
  } catch (...) {
    state = kStateFailed;
    message = &kNoMessage;
  }
  // The lock goes first: once the token is empty a new begin may take a lock
  // of its own, which this thread must not remove. The final state comes last,
  // so a host that sees the update ended can begin the next one at once.
  device_->ReleaseActionLock();
  device_->ClearUpdateToken();
  Finish(state, *message);
}

bool cFirmwareUpdateThread::WriteImage() {
  const std::uint8_t* bytes = image_.GetBytes();
  // UpdateFirmware no longer touches the record once this thread runs.
  const cFwFileParser header = device_->ImageHeader();
  const std::string version = header.getPackageVersion();
  const tFirmwareImage first = header.getImages().front();
  // The ByteCount is the file's own claim: the driver must not be sent beyond
  // the end of the image. A claim past it is an invalid file, which the host
  // is told in the words the driver's own refusal would get.
  const std::optional<std::uint64_t> byteCount = PayloadByteCount(first, image_.GetByteCount());
  if (!byteCount) return false;
  device_->Driver().updateFirmware2(bytes + first.offset, *byteCount, force_ & 0xFFu);
  try {
    device_->Driver().setAttributeUTF8(kInstalledVersionAttribute, version.c_str());
  } catch (const qxerr::Exception& e) {
    // A controller that does not keep the version attribute has still taken the image.
    if (e.Code() != kDriverNotSupported) throw;
  }
  return true;
}

void cFirmwareUpdateThread::Finish(std::int32_t state, const std::string& message) noexcept {
  try {
    device_->SetFirmwareUpdateState(state, message, kNoProgress);
  } catch (...) {
    device_->SetFirmwareUpdateState(state, kNoMessage, kNoProgress);
  }
}

}  // namespace nQxControllerSysApiExpert_16_2
