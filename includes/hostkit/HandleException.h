// The one place where a failure inside the plug-in becomes the HRESULT a host
// method returns.
#pragma once

#include "hostapi/HostTypes.h"

namespace hostkit {

class Expert;

// Call only from inside a catch handler. The expert (when there is one) gets the
// first word through TranslateException; a translated failure also fills a non-null
// `message` (an empty text gives an empty string). Anything else is mapped by type.
HRESULT HandleException(Expert* expert, BSTR* message) noexcept;

}  // namespace hostkit
