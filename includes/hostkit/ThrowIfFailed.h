// Raises hostkit::HResultException for a failed HRESULT; success values return.
#pragma once

#include <type_traits>

#include "hostapi/HostTypes.h"
#include "status/SourceInfo.h"

namespace hostkit {
namespace detail {
// Raises HResultException(hr, where), with the message converted to UTF-8 when given.
[[noreturn]] void RaiseFailed(HRESULT hr, const SourceInfo& where, const wchar_t* message);
}  // namespace detail

// Only an HRESULT is accepted: a bool or another integer type would silently
// change what counts as failure.
template <typename T>
inline void ThrowIfFailed(T hr, const SourceInfo& where, const wchar_t* message) {
  static_assert(std::is_same<T, HRESULT>::value, "ThrowIfFailed takes an HRESULT");
  if (hr < 0) detail::RaiseFailed(hr, where, message);
}

}  // namespace hostkit

#define QX_THROW_IF_FAILED(expr) ::hostkit::ThrowIfFailed((expr), QX_HERE, nullptr)
#define QX_THROW_IF_FAILED_AT(expr, line) ::hostkit::ThrowIfFailed((expr), QX_HERE_AT(line), nullptr)
