// A failed step of the host tool: the HRESULT, what kind of failure it is for the
// exit status, an optional sentence that replaces the HRESULT's general one, and
// what the tool was doing (loader text included).
#pragma once

#include <stdexcept>
#include <string>

#include "hostapi/HostTypes.h"
#include "tools/qxhost/ExitCode.h"

namespace qxhost {

class HostFailure : public std::runtime_error {
 public:
  HostFailure(HRESULT hr, ExitCode kind, const std::string& step, std::string sentence = {})
      : std::runtime_error(step), hr_(hr), kind_(kind), sentence_(std::move(sentence)) {}

  HRESULT Code() const noexcept { return hr_; }
  ExitCode Kind() const noexcept { return kind_; }
  // Empty: use the HRESULT's own sentence.
  const std::string& Sentence() const noexcept { return sentence_; }

 private:
  HRESULT hr_;
  ExitCode kind_;
  std::string sentence_;
};

// The exit status a failed plug-in call earns: an unknown item has its own.
constexpr ExitCode KindOfCallFailure(HRESULT hr) {
  return hr == QX_E_ITEM_NOT_EXIST ? ExitCode::kItemNotFound : ExitCode::kRefused;
}

// Raises HostFailure for a failed HRESULT; success codes (S_FALSE too) pass.
inline HRESULT Check(HRESULT hr, const std::string& step) {
  if (FAILED(hr)) throw HostFailure(hr, KindOfCallFailure(hr), step);
  return hr;
}

}  // namespace qxhost
