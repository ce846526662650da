// The identity half of an expert: what the host's ItqSysExpertInfo asks.
#pragma once

#include <string>

#include "hostapi/HostTypes.h"

namespace hostkit {

class ExpertInfo {
 public:
  ExpertInfo() = default;
  ExpertInfo(const ExpertInfo&) = delete;
  ExpertInfo& operator=(const ExpertInfo&) = delete;

  virtual void GetExpertId(GUID* id) = 0;
  virtual std::string GetExpertName() = 0;
  virtual std::string GetExpertVersion() = 0;
  virtual std::string GetExpertProgrammaticName() { return "qx-controller"; }
  // Declared after the identity operations so the table keeps their order.
  virtual ~ExpertInfo() = default;
};

}  // namespace hostkit
