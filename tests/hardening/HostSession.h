// One host session with the shipped plug-in loaded through dlopen: the expert
// object and its host interfaces, and each host call a session makes as a step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/ItqSysExpert.h"
#include "hostapi/ItqSysExpertDiagnostic.h"
#include "hostapi/ItqSysExpertFirmware.h"
#include "includes/hostkit/ComPtr.h"
#include "source/features/firmware/FirmwareUpdateState.h"
#include "tests/hardening/HostImage.h"

namespace hardening {

inline constexpr wchar_t kItemName[] = L"275aa763-ed7c-4e55-8df9-89dab3868dd6";
inline constexpr ULONG kKindFirmwareFile = 1;
inline constexpr ULONG kKindOther = 2;

namespace updatestate = nQxControllerSysApiExpert_16_2::updatestate;
constexpr std::int32_t kStateIdle = updatestate::kIdle;
constexpr std::int32_t kStateApplied = updatestate::kApplied;
constexpr std::int32_t kStateFailed = updatestate::kFailed;
constexpr std::int32_t kStateRunning = updatestate::kRunning;

struct UpdateStatus {
  HRESULT result = E_FAIL;
  std::int32_t state = 0;
  std::wstring text;
};

class HostSession {
 public:
  // The entry point's object with its interfaces; E_* when any is missing.
  HRESULT Create();
  HRESULT Initialize() { return expert_->Initialize(); }
  HRESULT EnumerateItems(std::vector<std::wstring>* names = nullptr);
  HRESULT GetItemProperties();
  HRESULT GetItemPropertiesForTags();
  HRESULT SelfTest();
  UpdateStatus Status() const;
  HRESULT Begin(ULONG kind);
  HRESULT Update();
  // Polls while the update runs and, after its final state, until `released`
  // holds (the thread gives back token and lock just after that state); false
  // when that took over a minute, which only a hung update thread explains.
  bool AwaitUpdateEnd(UpdateStatus& last, bool (*released)() = nullptr) const;
  HRESULT Uninitialize() { return expert_->Uninitialize(); }
  // The host's last references; the last one destroys the expert.
  void Release();

  ItqSysExpert* expert() const { return expert_.get(); }
  ItqSysExpertFirmware2* firmware() const { return firmware_.get(); }
  const std::wstring& token() const { return token_; }

 private:
  ComPtr<ItqSysExpert> expert_;
  ComPtr<ItqSysExpertDiagnostic> diagnostic_;
  ComPtr<ItqSysExpertFirmware2> firmware_;
  ComPtr<HostImage> image_ = HostImage::Create(AcceptedFirmwareFile());
  std::wstring token_;
};

// Every tag a bag lists can be read with the type it reports: a bag that is
// internally consistent.
bool BagIsConsistent(ItqSysPropertyBag4* bag);

}  // namespace hardening
