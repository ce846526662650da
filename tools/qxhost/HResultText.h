// Names and one-sentence meanings of the HRESULTs a host sees from the plug-in.
#pragma once

#include <string>

#include "hostapi/HostTypes.h"

namespace qxhost {

struct HResultText {
  const char* name;
  const char* meaning;
};

HResultText DescribeHResult(HRESULT hr);
// "0x80004005"
std::string HexOf(HRESULT hr);

}  // namespace qxhost
