// The acceptance table: firmware images with the controller facts they are
// judged against and what an update of each ends with. Shared by the rule tests
// and by the test that runs the file tools and a real update over every row.
#pragma once

#include <cstddef>

#include "hostapi/HostTypes.h"
#include "source/cControllerDeviceFirmwareAcceptance.h"
#include "tests/firmware/acceptance/AcceptanceImages.h"
#include "tools/firmwarereport/FirmwareAcceptanceReport.h"

namespace accepttest {

inline constexpr const char* kModel = "QX A-1";
inline constexpr const char* kInstalled = "21.7.0f1";  // older than the built images' 21.8.0f158

struct AcceptanceCase {
  const char* name;
  Image (*image)();
  const char* model;
  const char* installed;
  bool force;
  nQxControllerSysApiExpert_16_2::FirmwareAcceptanceOutcome outcome;
  HRESULT result;           // what the update meets; S_OK unless refused
  const char* failingRule;  // the first rule that refuses
};

extern const AcceptanceCase kAcceptanceCases[];
extern const std::size_t kAcceptanceCaseCount;

}  // namespace accepttest
