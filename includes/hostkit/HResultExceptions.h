// One class per fixed HRESULT; each adds nothing but its code.
#pragma once

#include "hostapi/HostTypes.h"
#include "includes/hostkit/HResultException.h"

namespace hostkit {

// QX_THROW builds the exception from a SourceInfo alone, so a class added here needs this same
// one-argument constructor.
class NotImplException : public HResultException {
 public:
  explicit NotImplException(const SourceInfo& where) : HResultException(E_NOTIMPL, where) {}
};

// HandleException also returns E_FAIL for exceptions it does not recognize, so the code alone does
// not prove that this class was thrown.
class FailException : public HResultException {
 public:
  explicit FailException(const SourceInfo& where) : HResultException(E_FAIL, where) {}
};

// Raised by ExpertAdapter when a call needs an expert and there is none.
class UnexpectedException : public HResultException {
 public:
  explicit UnexpectedException(const SourceInfo& where) : HResultException(E_UNEXPECTED, where) {}
};

class InvalidArgException : public HResultException {
 public:
  explicit InvalidArgException(const SourceInfo& where) : HResultException(E_INVALIDARG, where) {}
};

// Like its siblings, it is caught as HResultException and its code is returned unchanged. Only
// plain int codes are checked for being failures, so a success code in one of these classes would
// reach the host as success.
class ItemNotExistException : public HResultException {
 public:
  explicit ItemNotExistException(const SourceInfo& where) : HResultException(QX_E_ITEM_NOT_EXIST, where) {}
};

// More than a report: thrown from a self test with a nonzero mode, it makes ExpertAdapter run the
// test again with mode 0.
class InvalidModeException : public HResultException {
 public:
  explicit InvalidModeException(const SourceInfo& where) : HResultException(QX_E_INVALID_MODE, where) {}
};

class RefreshPendingException : public HResultException {
 public:
  explicit RefreshPendingException(const SourceInfo& where) : HResultException(QX_E_REFRESH_PENDING, where) {}
};

class UriUnauthorizedException : public HResultException {
 public:
  explicit UriUnauthorizedException(const SourceInfo& where) : HResultException(QX_E_URI_UNAUTHORIZED, where) {}
};

// Nothing in the adapter treats the firmware classes specially; they differ for the host only by
// code.
class FirmwareWrongStateException : public HResultException {
 public:
  explicit FirmwareWrongStateException(const SourceInfo& where) : HResultException(QX_E_FW_WRONG_STATE, where) {}
};

class FirmwareWrongItemException : public HResultException {
 public:
  explicit FirmwareWrongItemException(const SourceInfo& where) : HResultException(QX_E_FW_WRONG_ITEM, where) {}
};

class FirmwareBadImageException : public HResultException {
 public:
  explicit FirmwareBadImageException(const SourceInfo& where) : HResultException(QX_E_FW_BAD_IMAGE, where) {}
};

class FirmwareBadVersionException : public HResultException {
 public:
  explicit FirmwareBadVersionException(const SourceInfo& where) : HResultException(QX_E_FW_BAD_VERSION, where) {}
};

class FirmwareOlderVersionException : public HResultException {
 public:
  explicit FirmwareOlderVersionException(const SourceInfo& where) : HResultException(QX_E_FW_OLDER_VERSION, where) {}
};

class FirmwareNewerVersionException : public HResultException {
 public:
  explicit FirmwareNewerVersionException(const SourceInfo& where) : HResultException(QX_E_FW_NEWER_VERSION, where) {}
};

}  // namespace hostkit
