/*
 * Builds and throws the exception for a failed HRESULT, out of line from the inline check that
 * calls it.
 */
#include "includes/hostkit/ThrowIfFailed.h"

#include "includes/hostkit/HResultException.h"
#include "qx/util/Utf8.h"

namespace hostkit {
namespace detail {

void RaiseFailed(HRESULT hr, const SourceInfo& where, const wchar_t* message) {
  HResultException error(hr, where);
  if (message != nullptr) error.SetMessage(qx::util::ToUtf8(message));
  throw error;
}

}  // namespace detail
}  // namespace hostkit
