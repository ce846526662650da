#include "includes/cCntDrvWrapper_ex.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "qx/util/RaiseSiteLines.h"
#include "status/QxErrException.h"
#include "status/StatusNames.h"

namespace nQxControllerSysApiExpert_16_2 {
namespace nQxCntDrvWrapper {

namespace {

// Warnings pass to the caller; errors become exceptions naming the operation.
std::int32_t Checked(std::int32_t status, std::uint32_t line) {
  // A status of -1 throws, while 0 and 1 are returned. The caller supplies the line because this
  // helper is shared and its own position would not tell the operations apart.
  if (status < 0) qxerr::ThrowStatus(status, QX_HERE_AT(line), qxstatus::kMacroStatusName);
  return status;
}

// Any size the driver reports, up to 2^64-1: one the heap cannot give is
// bad_alloc (out of memory at the boundary), never a length error.
std::unique_ptr<char[]> ZeroedBuffer(std::uint64_t size) {
  char* bytes = new (std::nothrow) char[size]();
  if (bytes == nullptr) throw std::bad_alloc();
  return std::unique_ptr<char[]>(bytes);
}

}  // namespace

// Delegating gives the other constructor a record that outlives the setup of library_, so its body
// can still read what loading reported.
cCntDrvWrapper_ex::cCntDrvWrapper_ex() : cCntDrvWrapper_ex(StatusRecord{}) {}

cCntDrvWrapper_ex::cCntDrvWrapper_ex(StatusRecord&& status) : controller_(0), library_(status) {
  // Throwing here destroys library_ first, which closes a library that did open.
  if (status.code < 0 && std::uncaught_exceptions() == 0) throw qxerr::Exception(status);
}

// The destructor body runs before members are destroyed, so the driver is still loaded when the
// handle is closed.
cCntDrvWrapper_ex::~cCntDrvWrapper_ex() { closeController(); }

std::int32_t cCntDrvWrapper_ex::openController() {
  // The driver writes the handle straight into controller_, so an open controller must be closed
  // first or its handle is lost.
  return Checked(library_.openController(&controller_), qxline::driver::kOpenController);
}

void cCntDrvWrapper_ex::closeController() noexcept {
  // Zero stands for "not open", which makes a second close, or destruction after an explicit
  // close, do nothing.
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
    const std::unique_ptr<char[]> buffer = ZeroedBuffer(size);
    std::uint64_t filled = size;
    status = library_.getAttributeUTF8(controller_, attribute, buffer.get(), &filled);
    // The driver may leave out the NUL or report another size: never read past what we own.
    if (status >= 0) value.assign(buffer.get(), strnlen(buffer.get(), size));
  }
  Checked(status, qxline::driver::kGetAttributeUTF8);
}

// Like the calls below, this does not test isOpen(): with no controller open, the driver receives
// handle 0 and its answer decides the outcome.
std::int32_t cCntDrvWrapper_ex::getAttributeU32(std::uint32_t attribute, std::uint32_t& value) {
  return Checked(library_.getAttributeU32(controller_, attribute, &value), qxline::driver::kGetAttributeU32);
}

std::int32_t cCntDrvWrapper_ex::getAttributeI32(std::uint32_t attribute, std::int32_t& value) {
  return Checked(library_.getAttributeI32(controller_, attribute, &value), qxline::driver::kGetAttributeI32);
}

std::int32_t cCntDrvWrapper_ex::getAttributeDBL(std::uint32_t attribute, double& value) {
  return Checked(library_.getAttributeDBL(controller_, attribute, &value), qxline::driver::kGetAttributeDBL);
}

std::int32_t cCntDrvWrapper_ex::setAttributeUTF8(std::uint32_t attribute, const char* value) {
  return Checked(library_.setAttributeUTF8(controller_, attribute, value), qxline::driver::kSetAttributeUTF8);
}

std::int32_t cCntDrvWrapper_ex::setAttributeU32(std::uint32_t attribute, std::uint32_t value) {
  return Checked(library_.setAttributeU32(controller_, attribute, value), qxline::driver::kSetAttributeU32);
}

std::int32_t cCntDrvWrapper_ex::updateFirmware2(const void* payload, std::uint64_t byteCount, std::uint32_t force) {
  return Checked(library_.updateFirmware2(controller_, payload, byteCount, force), qxline::driver::kUpdateFirmware2);
}

std::int32_t cCntDrvWrapper_ex::performSelfTest(std::uint32_t value) {
  return Checked(library_.performSelfTest(controller_, value), qxline::driver::kPerformSelfTest);
}

}  // namespace nQxCntDrvWrapper
}  // namespace nQxControllerSysApiExpert_16_2
