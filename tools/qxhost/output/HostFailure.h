// A failed step of the host tool: the HRESULT, what kind of failure it is for the
// exit status, an optional sentence that replaces the HRESULT's general one, and
// what the tool was doing (loader text included).
#pragma once

#include <stdexcept>
#include <string>

#include "hostapi/HostTypes.h"
#include "tools/common/ExitCode.h"

namespace qxhost {

class HostFailure : public std::runtime_error {
 public:
  HostFailure(HRESULT hr, qxtools::ExitCode kind, const std::string& step, std::string sentence = {})
      : std::runtime_error(step), hr_(hr), kind_(kind), sentence_(std::move(sentence)) {}

  HRESULT Code() const noexcept { return hr_; }
  qxtools::ExitCode Kind() const noexcept { return kind_; }
  // Empty: use the HRESULT's own sentence.
  const std::string& Sentence() const noexcept { return sentence_; }

 private:
  HRESULT hr_;
  qxtools::ExitCode kind_;
  std::string sentence_;
};

// The exit status a failed plug-in call earns: an unknown item has its own, a
// request the plug-in turns down is a refusal, anything else failed inside it.
constexpr qxtools::ExitCode KindOfCallFailure(HRESULT hr) {
  switch (hr) {
    case QX_E_ITEM_NOT_EXIST:
      return qxtools::ExitCode::kItemNotFound;
    case E_NOTIMPL:
    case E_INVALIDARG:
    case QX_E_NOT_FOUND:
    case QX_E_INVALID_MODE:
    case QX_E_URI_UNAUTHORIZED:
    case QX_E_FW_WRONG_STATE:
    case QX_E_FW_WRONG_ITEM:
    case QX_E_FW_BAD_IMAGE:
    case QX_E_FW_BAD_VERSION:
    case QX_E_FW_OLDER_VERSION:
    case QX_E_FW_NEWER_VERSION:
      return qxtools::ExitCode::kRefused;
    default:
      return qxtools::ExitCode::kDriverFailure;
  }
}

// Raises HostFailure for a failed HRESULT; success codes (S_FALSE too) pass.
inline HRESULT Check(HRESULT hr, const std::string& step) {
  if (FAILED(hr)) throw HostFailure(hr, KindOfCallFailure(hr), step);
  return hr;
}

}  // namespace qxhost
