// The host's side of the end-to-end tests: the shipped plug-in loaded with dlopen,
// one expert object per session, and bag contents read back as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/ItqSysExpert.h"
#include "hostapi/ItqSysExpertDiagnostic.h"
#include "hostapi/ItqSysExpertFirmware.h"
#include "hostapi/ItqSysPropertyBag.h"
#include "hostapi/ItqSysPropertyBagCollection.h"
#include "includes/hostkit/ComPtr.h"

namespace e2e {

inline constexpr wchar_t kItemName[] = L"275aa763-ed7c-4e55-8df9-89dab3868dd6";

// A host-side collector that keeps the bags it is given.
class BagCollection final : public ItqSysPropertyBagCollection {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override { return --count_; }  // lives on the test's stack
  HRESULT GetCount(ULONG* count) override;
  HRESULT GetItem(ULONG index, ItqSysPropertyBag4** bag) override;
  HRESULT Add(ItqSysPropertyBag4* bag) override;

  std::vector<ComPtr<ItqSysPropertyBag4>> bags;

 private:
  ULONG count_ = 1;
};

// One expert object from the plug-in's entry point, initialised.
class PluginSession {
 public:
  PluginSession();
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  ItqSysExpert* expert() const { return expert_.get(); }
  ItqSysExpertDiagnostic* diagnostic() const { return diagnostic_.get(); }
  ItqSysExpertFirmware2* firmware() const { return firmware_.get(); }

  // The item names EnumerateItems hands out, with its result.
  HRESULT EnumerateItems(std::vector<std::wstring>& names) const;
  HRESULT GetItemProperties(const wchar_t* item, ComPtr<ItqSysPropertyBag4>& bag) const;

 private:
  ComPtr<ItqSysExpert> expert_;
  ComPtr<ItqSysExpertDiagnostic> diagnostic_;
  ComPtr<ItqSysExpertFirmware2> firmware_;
};

}  // namespace e2e
