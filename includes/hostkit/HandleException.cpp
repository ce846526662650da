#include "includes/hostkit/HandleException.h"

#include <exception>
#include <new>
#include <string>

#include "includes/hostkit/Expert.h"
#include "includes/hostkit/HResultException.h"
#include "qx/util/BStr.h"

namespace hostkit {

namespace {

// The exception in flight by type; nothing escapes to the host.
HRESULT MapInFlight() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const HResultException& e) {
    return e.Code();
  } catch (const std::exception&) {
    return E_FAIL;
  } catch (int hr) {
    // A non-negative value would report the failure as success.
    return FAILED(hr) ? hr : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace

HRESULT HandleException(Expert* expert, BSTR* message) noexcept {
  if (expert == nullptr) return MapInFlight();
  try {
    std::string text;
    const HRESULT hr = expert->TranslateException(message != nullptr ? &text : nullptr);
    if (message != nullptr) *message = qx::util::AllocBStrFromUtf8(text);
    return hr;
  } catch (...) {
    // Either the exception the expert left alone or one raised while storing the text.
    return MapInFlight();
  }
}

}  // namespace hostkit
