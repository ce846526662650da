#include "includes/cCntDrvWrapper_ex.h"

#include <cstring>
#include <exception>
#include <vector>

#include "status/QxErrException.h"
#include "status/StatusNames.h"

namespace nQxControllerSysApiExpert_16_2 {
namespace nQxCntDrvWrapper {

namespace {

// Each operation names a fixed line in its error payload.
constexpr std::uint32_t kOpenControllerLine = 58;
constexpr std::uint32_t kGetAttributeUTF8Line = 117;
constexpr std::uint32_t kGetAttributeU32Line = 131;
constexpr std::uint32_t kGetAttributeI32Line = 145;
constexpr std::uint32_t kGetAttributeDBLLine = 159;
constexpr std::uint32_t kSetAttributeUTF8Line = 173;
constexpr std::uint32_t kSetAttributeU32Line = 187;
constexpr std::uint32_t kUpdateFirmware2Line = 203;
constexpr std::uint32_t kPerformSelfTestLine = 215;

// Warnings pass to the caller; errors become exceptions naming the operation.
std::int32_t Checked(std::int32_t status, std::uint32_t line) {
  if (status < 0) qxerr::ThrowStatus(status, QX_HERE_AT(line), qxstatus::kMacroStatusName);
  return status;
}

}  // namespace

cCntDrvWrapper_ex::cCntDrvWrapper_ex() : cCntDrvWrapper_ex(StatusRecord{}) {}

cCntDrvWrapper_ex::cCntDrvWrapper_ex(StatusRecord&& status) : controller_(0), library_(status) {
  // Throwing here destroys library_ first, which closes a library that did open.
  if (status.code < 0 && std::uncaught_exceptions() == 0) throw qxerr::Exception(status);
}

cCntDrvWrapper_ex::~cCntDrvWrapper_ex() { closeController(); }

std::int32_t cCntDrvWrapper_ex::openController() {
  return Checked(library_.openController(&controller_), kOpenControllerLine);
}

void cCntDrvWrapper_ex::closeController() noexcept {
  if (controller_ == 0) return;
  library_.closeController(controller_);  // nothing useful to do with a failed close
  controller_ = 0;
}

bool cCntDrvWrapper_ex::isOpen() const { return controller_ != 0; }

void cCntDrvWrapper_ex::getAttributeUTF8(std::uint32_t attribute, std::string& value) {
  std::uint64_t size = 0;
  std::int32_t status = library_.getAttributeUTF8(controller_, attribute, nullptr, &size);
  if (status == qxcntdrv::kBufferTooSmall) {
    if (size == 0) {
      value.clear();  // nothing to read: the text is empty
      return;
    }
    std::vector<char> buffer(size, '\0');
    status = library_.getAttributeUTF8(controller_, attribute, buffer.data(), &size);
    // The driver may leave out the NUL or report another size: never read past what we own.
    if (status >= 0) value.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  }
  Checked(status, kGetAttributeUTF8Line);
}

std::int32_t cCntDrvWrapper_ex::getAttributeU32(std::uint32_t attribute, std::uint32_t& value) {
  return Checked(library_.getAttributeU32(controller_, attribute, &value), kGetAttributeU32Line);
}

std::int32_t cCntDrvWrapper_ex::getAttributeI32(std::uint32_t attribute, std::int32_t& value) {
  return Checked(library_.getAttributeI32(controller_, attribute, &value), kGetAttributeI32Line);
}

std::int32_t cCntDrvWrapper_ex::getAttributeDBL(std::uint32_t attribute, double& value) {
  return Checked(library_.getAttributeDBL(controller_, attribute, &value), kGetAttributeDBLLine);
}

std::int32_t cCntDrvWrapper_ex::setAttributeUTF8(std::uint32_t attribute, const char* value) {
  return Checked(library_.setAttributeUTF8(controller_, attribute, value), kSetAttributeUTF8Line);
}

std::int32_t cCntDrvWrapper_ex::setAttributeU32(std::uint32_t attribute, std::uint32_t value) {
  return Checked(library_.setAttributeU32(controller_, attribute, value), kSetAttributeU32Line);
}

std::int32_t cCntDrvWrapper_ex::updateFirmware2(const void* payload, std::uint64_t byteCount, std::uint32_t force) {
  return Checked(library_.updateFirmware2(controller_, payload, byteCount, force), kUpdateFirmware2Line);
}

std::int32_t cCntDrvWrapper_ex::performSelfTest(std::uint32_t value) {
  return Checked(library_.performSelfTest(controller_, value), kPerformSelfTestLine);
}

}  // namespace nQxCntDrvWrapper
}  // namespace nQxControllerSysApiExpert_16_2
