// Diagnostics of an item: the self test and two requests this expert does not support.
#pragma once

#include "hostapi/IUnknown.h"

struct ItqSysExpertDiagnostic : IUnknown {
  virtual HRESULT DiagnosticRequest1(const wchar_t* item, ULONG value) = 0;
  virtual HRESULT SelfTest(const wchar_t* item, ULONG mode, BSTR* result) = 0;
  virtual HRESULT DiagnosticRequest3(const wchar_t* item, BSTR* text) = 0;
};

constexpr IID IID_ItqSysExpertDiagnostic = hostapi::ParseGuid("8862BB0E-7B94-4E93-82EE-B6CF158A6518");
template <>
constexpr IID iid_of<ItqSysExpertDiagnostic>() {
  return IID_ItqSysExpertDiagnostic;
}
