// Names of the HRESULTs a host sees from the plug-in, each with one sentence of
// what it means and what to try.
#pragma once

#include <string>

#include "hostapi/HostTypes.h"

namespace qxtools {

struct HResultText {
  const char* name;
  const char* sentence;
};

HResultText DescribeHResult(HRESULT hr);

}  // namespace qxtools
