// Copies of stored values, for cloning one of our own bags without going through
// the host interface.
#pragma once

#include <map>
#include <memory>

#include "hostapi/HostTypes.h"
#include "propertybag/CtqPropertyValue.h"

// A new value of the same type code and value (a string value gets its own copy);
// null for a value whose class does not match its type code. Raises std::bad_alloc.
std::unique_ptr<CtqPropertyValue> CopyPropertyValue(const CtqPropertyValue& value);

// Fills the empty `target` with copies of every value of `source`; E_FAIL at a value
// that cannot be copied (what was copied stays). Raises std::bad_alloc.
HRESULT CopyValues(const std::map<ULONG, std::unique_ptr<CtqPropertyValue>>& source,
                std::map<ULONG, std::unique_ptr<CtqPropertyValue>>& target);
