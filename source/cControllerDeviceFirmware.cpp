// The controller item's firmware update: the begin step with its action lock
// and token, the acceptance of an image and the start of the update thread.
#include <algorithm>
#include <mutex>

#include "includes/cSysLatchBinding.h"
#include "includes/hostkit/BinaryImageHandle.h"
#include "includes/hostkit/HResultExceptions.h"
#include "includes/oskit/quarks/StatusBlock.h"
#include "source/ConfigurationMarker.h"
#include "source/ControllerRaiseSite.h"
#include "source/cControllerDevice.h"
#include "source/cControllerDeviceFirmwareAcceptance.h"
#include "source/features/firmware/FirmwareUpdateState.h"
#include "source/features/firmware/UpdateIdentifier.h"
#include "source/features/firmware/cFirmwareUpdateThread.h"

namespace nQxControllerSysApiExpert_16_2 {

namespace {

constexpr std::uint32_t kFirmwareFileKind = 1;
constexpr std::uint32_t kFirmwareOtherKind = 2;
constexpr const char* kFirmwareFileType = ".bin";

constexpr std::uint32_t kModelNameTag = 0x01006000;
constexpr std::uint32_t kInstalledVersionTag = 0x0102F000;

using updatestate::kNoProgress;
namespace site = qxline::device;

// Asked only once no token is held: state -1 is then a begun update whose
// token a refused UpdateFirmware gave up, and nothing could ever move it on.
bool MayBeginFrom(std::int32_t state) {
  using namespace updatestate;
  return state == kNone || state == kIdle || state == kApplied || state == kFailed || state == kBegun;
}

}  // namespace

std::string cControllerDevice::BeginFirmwareUpdate(bool, std::uint32_t kind, const std::string& fileType, std::uint32_t,
                                                   IUnknown* image) {
  const bool marker = ConfigurationMarkerPresent();
  // This begin's own grant until the token is stored: a begin that fails gives
  // back this one only, never the lock a held token or a running update owns.
  qx::util::String obtained;
  if (marker) obtained = ObtainActionLock();
  try {
    if (!marker && geteuid() != 0) throw hostkit::UriUnauthorizedException(DeviceSiteAt(site::kNotPermitted));
    if (kind != kFirmwareFileKind && kind != kFirmwareOtherKind) {
      throw hostkit::InvalidModeException(DeviceSiteAt(site::kBadKind));
    }
    if (kind == kFirmwareFileKind) CheckFirmwareFile(fileType, image);
    // The update thread writes token and state under this lock.
    const std::lock_guard<cControllerMutex> hold(firmwareLock_);
    if (!token_.empty()) throw hostkit::FailException(DeviceSiteAt(site::kTokenHeld));
    if (!MayBeginFrom(updateState_)) throw hostkit::FirmwareWrongStateException(DeviceSiteAt(site::kBusyState));
    CreateUpdateToken();
    if (marker) AdoptActionLock(obtained);
    SetFirmwareUpdateState(updatestate::kBegun, std::string(), kNoProgress);
    return token_;
  } catch (...) {
    if (!obtained.empty()) GiveBackActionLock(obtained);
    throw;
  }
}

qx::util::String cControllerDevice::ObtainActionLock() {
  const cSysLatchBinding& service = cSysLatchBinding::Linked();
  if (const char* missing = service.Missing()) {
    hostkit::FirmwareWrongStateException refusal(DeviceSiteAt(site::kLockRefused));
    refusal.AddPayloadText("missing_function", missing);
    throw refusal;
  }
  const std::lock_guard<cControllerMutex> hold(actionLockGuard_);
  qx::util::String id(IdentifierText(NewIdentifier()));
  const qx::util::String purpose;
  qx::util::WString answer;
  if (service.Obtain(id, purpose, answer) < 0) {
    throw hostkit::FirmwareWrongStateException(DeviceSiteAt(site::kLockRefused));
  }
  return id;
}

// Runs with the new token stored, so no update owns an older id: one still
// held is a lock whose token a refused UpdateFirmware gave up, and it would
// otherwise stay with the service for good.
void cControllerDevice::AdoptActionLock(qx::util::String& obtained) {
  const std::lock_guard<cControllerMutex> hold(actionLockGuard_);
  if (!actionLockId_.empty()) cSysLatchBinding::Linked().Remove(actionLockId_);
  actionLockId_.swap(obtained);
}

void cControllerDevice::GiveBackActionLock(const qx::util::String& obtained) noexcept {
  try {
    const std::lock_guard<cControllerMutex> hold(actionLockGuard_);
    cSysLatchBinding::Linked().Remove(obtained);
  } catch (...) {
    // As ReleaseActionLock: the answer is not used and nobody is there to tell.
  }
}

void cControllerDevice::CheckFirmwareFile(const std::string& fileType, IUnknown* image) {
  if (fileType != kFirmwareFileType) throw hostkit::FirmwareWrongItemException(DeviceSiteAt(site::kBadFileType));
  const hostkit::BinaryImageHandle handle(image);
  const std::uint8_t* bytes = handle.GetBytes();
  const std::uint32_t count = handle.GetByteCount();
  // Shared with the file tools, so that a check predicts the begin.
  CheckFirstLine(bytes, count);
}

void cControllerDevice::CreateUpdateToken() {
  const std::lock_guard<cControllerMutex> hold(firmwareLock_);
  std::string token = IdentifierText(NewIdentifier());
  if (!token_.empty()) throw hostkit::FailException(DeviceSiteAt(site::kTokenRace));
  token_ = std::move(token);
}

void cControllerDevice::ClearUpdateToken() {
  const std::lock_guard<cControllerMutex> hold(firmwareLock_);
  token_.clear();
}

// The guard also covers the update thread's release, which races with a
// begin on a host thread. An id is held only when the service granted it, so
// it is given back whether or not the marker file is still there: a marker
// removed meanwhile must not leave the system-wide lock held.
void cControllerDevice::ReleaseActionLock() noexcept {
  try {
    const std::lock_guard<cControllerMutex> hold(actionLockGuard_);
    if (actionLockId_.empty()) return;
    cSysLatchBinding::Linked().Remove(actionLockId_);
    actionLockId_ = qx::util::String();
  } catch (...) {
    // The service's answer is not used, and a release has no one to report to.
  }
}

void cControllerDevice::SetFirmwareUpdateState(std::int32_t state, const std::string& text, std::int32_t progress) {
  const std::lock_guard<cControllerMutex> hold(firmwareLock_);
  statusText_ = text;  // first: a failed copy changes nothing
  updateState_ = state;
  progress_ = progress;
}

void cControllerDevice::UpdateFirmware(const std::string& token, bool force, const std::string&, IUnknown* image,
                                       bool& skipped) {
  skipped = false;
  const std::lock_guard<cControllerMutex> hold(firmwareLock_);
  try {
    CheckUpdateRequest(token);
    skipped = AcceptImage(image, force);
    if (skipped) {
      ClearUpdateToken();
      ReleaseActionLock();
      SetFirmwareUpdateState(updatestate::kIdle, std::string(), kNoProgress);
      return;
    }
    StartUpdateThread(image, force);
  } catch (...) {
    // The caller has to begin again.
    ClearUpdateToken();
    ReleaseActionLock();
    throw;
  }
}

void cControllerDevice::CheckUpdateRequest(const std::string& token) {
  if (updateState_ != updatestate::kBegun) {
    throw hostkit::FirmwareWrongStateException(DeviceSiteAt(site::kUpdateNotBegun));
  }
  if (token_.empty() || token_ != token) throw hostkit::InvalidArgException(DeviceSiteAt(site::kTokenMismatch));
  // Where updates take the system's lock, none writes without it.
  if (ConfigurationMarkerPresent() && !HoldsActionLock()) {
    throw hostkit::FirmwareWrongStateException(DeviceSiteAt(site::kUpdateNotBegun));
  }
}

bool cControllerDevice::HoldsActionLock() {
  const std::lock_guard<cControllerMutex> hold(actionLockGuard_);
  return !actionLockId_.empty();
}

bool cControllerDevice::AcceptImage(IUnknown* image, bool force) {
  SetFirmwareUpdateState(updatestate::kExamining, std::string(), kNoProgress);
  try {
    const std::string modelName = accessor_.GetString(kModelNameTag);
    const hostkit::BinaryImageHandle handle(image);
    const std::uint8_t* bytes = handle.GetBytes();
    const std::uint32_t count = handle.GetByteCount();
    ValidateFirmwareImage(imageHeader_, bytes, count, modelName);
    const std::uint32_t fileVersion = CheckPackageVersion(imageHeader_);
    const std::string installedVersion = accessor_.GetString(kInstalledVersionTag);
    if (CompareWithInstalled(fileVersion, installedVersion, force)) return true;
    // Refused here, before anything starts, rather than by the thread after the host was told it began.
    CheckPayloadBounds(imageHeader_, count);
    return false;
  } catch (...) {
    SetFirmwareUpdateState(updatestate::kFailed, std::string(), kNoProgress);
    throw;
  }
}

void cControllerDevice::StartUpdateThread(IUnknown* image, bool force) {
  // A failure up to the new object leaves the state at -3.
  JoinUpdateThread();
  updateThread_ = std::make_unique<cFirmwareUpdateThread>(image, imageHeader_, force ? 1u : 0u, *driver_,
                                                          static_cast<iFirmwareUpdateOwner&>(*this));
  try {
    SetFirmwareUpdateState(updatestate::kRunning, std::string(), kNoProgress);
    StatusBlock status;
    updateThread_->start(updateThread_.get(), &status);
    ThrowIfError(status);
  } catch (...) {
    updateThread_.reset();
    SetFirmwareUpdateState(updatestate::kFailed, std::string(), kNoProgress);
    throw;
  }
}

void cControllerDevice::JoinUpdateThread() {
  if (!updateThread_) return;
  updateThread_->join();
  updateThread_.reset();
}

void cControllerDevice::GetFirmwareUpdateStatus(std::uint32_t& state, std::uint32_t& progress, std::string& text) {
  const std::lock_guard<cControllerMutex> hold(firmwareLock_);
  state = static_cast<std::uint32_t>(updateState_);
  progress = static_cast<std::uint32_t>(progress_);
  text = statusText_;
}

}  // namespace nQxControllerSysApiExpert_16_2
