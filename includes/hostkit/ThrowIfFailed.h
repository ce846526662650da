// Raises hostkit::HResultException for a failed HRESULT; success values return.
#pragma once

#include "hostapi/HostTypes.h"
#include "status/SourceInfo.h"

namespace hostkit {
namespace detail {
// Raises HResultException(hr, where), with the message converted to UTF-8 when given.
[[noreturn]] void RaiseFailed(HRESULT hr, const SourceInfo& where, const wchar_t* message);
}  // namespace detail

inline void ThrowIfFailed(HRESULT hr, const SourceInfo& where, const wchar_t* message) {
  if (hr < 0) detail::RaiseFailed(hr, where, message);
}

// Only an HRESULT is accepted: a bool or another integer type (a driver status
// has its own guard) would silently change what counts as failure.
template <typename T>
void ThrowIfFailed(T, const SourceInfo&, const wchar_t*) = delete;

}  // namespace hostkit

#define QX_THROW_IF_FAILED(expr) ::hostkit::ThrowIfFailed((expr), QX_HERE, nullptr)
#define QX_THROW_IF_FAILED_AT(expr, line) ::hostkit::ThrowIfFailed((expr), QX_HERE_AT(line), nullptr)
