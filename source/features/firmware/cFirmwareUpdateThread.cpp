#include "source/features/firmware/cFirmwareUpdateThread.h"

#include <optional>

#include "includes/qxcntdrv/CntDrvApi.h"
#include "source/features/firmware/FirmwareUpdateState.h"
#include "source/features/firmware/HeaderNumber.h"
#include "status/QxErrException.h"

namespace nQxControllerSysApiExpert_16_2 {

namespace {

using updatestate::kNoProgress;
// The driver attribute the installed version is written to once the image is.
constexpr std::uint32_t kInstalledVersionAttribute = 0x10000400;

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
    case qxcntdrv::kImageInvalid:
      return kInvalidFileMessage;
    case qxcntdrv::kNoPrivilege:
      return kNoPrivilegesMessage;
    case qxcntdrv::kNotSupported:
      return kVersionMismatchMessage;
    case qxcntdrv::kUpdateFailed:
      return kUnexpectedMessage;
    default:
      return kFailedMessage;
  }
}

}  // namespace

cFirmwareUpdateThread::cFirmwareUpdateThread(IUnknown* image, const cFwFileParser& header, std::uint32_t force,
                                             nQxCntDrvWrapper::cCntDrvWrapper_ex& driver, iFirmwareUpdateOwner& owner)
    : image_(image), header_(header), force_(force), driver_(driver), owner_(owner) {}

cFirmwareUpdateThread::~cFirmwareUpdateThread() = default;

void cFirmwareUpdateThread::run() {
  std::int32_t state = updatestate::kApplied;
  const std::string* message = &kRebootMessage;
  try {
    if (!WriteImage()) {
      state = updatestate::kFailed;
      message = &kInvalidFileMessage;
    }
  } catch (const qxerr::Exception& e) {
    state = updatestate::kFailed;
    message = &MessageForDriverStatus(e.Code());
  } catch (...) {
    state = updatestate::kFailed;
    message = &kNoMessage;
  }
  // The lock goes first: once the token is empty a new begin may take a lock
  // of its own, which this thread must not remove. The final state comes last,
  // so a host that sees the update ended can begin the next one at once.
  owner_.ReleaseActionLock();
  owner_.ClearUpdateToken();
  Finish(state, *message);
}

bool cFirmwareUpdateThread::WriteImage() {
  const std::uint8_t* bytes = image_.GetBytes();
  const std::string version = header_.getPackageVersion();
  const tFirmwareImage& first = header_.getImages().front();
  // The ByteCount is the file's own claim: the driver must not be sent beyond
  // the end of the image. A claim past it is an invalid file, which the host
  // is told in the words the driver's own refusal would get.
  const std::optional<std::uint64_t> byteCount = PayloadByteCount(first, image_.GetByteCount());
  if (!byteCount) return false;
  driver_.updateFirmware2(bytes + first.offset, *byteCount, force_ & 0xFFu);
  try {
    driver_.setAttributeUTF8(kInstalledVersionAttribute, version.c_str());
  } catch (const qxerr::Exception& e) {
    // A controller that does not keep the version attribute has still taken the image.
    if (e.Code() != qxcntdrv::kNotSupported) throw;
  }
  return true;
}

void cFirmwareUpdateThread::Finish(std::int32_t state, const std::string& message) noexcept {
  try {
    owner_.SetFirmwareUpdateState(state, message, kNoProgress);
  } catch (...) {
    owner_.SetFirmwareUpdateState(state, kNoMessage, kNoProgress);
  }
}

}  // namespace nQxControllerSysApiExpert_16_2
