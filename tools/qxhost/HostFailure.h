// A failed step of the host tool: the HRESULT and what the tool was doing.
#pragma once

#include <stdexcept>
#include <string>

#include "hostapi/HostTypes.h"

namespace qxhost {

class HostFailure : public std::runtime_error {
 public:
  HostFailure(HRESULT hr, const std::string& step) : std::runtime_error(step), hr_(hr) {}
  HRESULT Code() const noexcept { return hr_; }

 private:
  HRESULT hr_;
};

// Raises HostFailure for a failed HRESULT; success codes (S_FALSE too) pass.
inline HRESULT Check(HRESULT hr, const std::string& step) {
  if (FAILED(hr)) throw HostFailure(hr, step);
  return hr;
}

}  // namespace qxhost
