// The software-action service's interface as this plug-in binds it. The service is a
// closed C++ library: its two functions take the base library's strings by reference.
// Whether the inputs are const is not ours to know, and the exported name depends on
// it, so both qualifications are looked up; they share one calling convention.
#pragma once

#include <cstdint>

#include "qx/util/String.h"

namespace syslatch {

constexpr const char* kLibraryName = "libSysLatch.so.5";

// (1) the new lock's identifier, (2) an empty string, (3) an empty wide string the
// service may write to. Negative: the lock was not granted.
using ObtainConstFn = std::int32_t (*)(const qx::util::String& id, const qx::util::String& scope,
                                       qx::util::WString& answer);
using ObtainMutableFn = std::int32_t (*)(qx::util::String& id, qx::util::String& scope, qx::util::WString& answer);
// The identifier the service granted; the result is not used.
using RemoveConstFn = std::int32_t (*)(const qx::util::String& id);
using RemoveMutableFn = std::int32_t (*)(qx::util::String& id);

// ObtainActionLock(qx::util::StringBase<char, wchar_t, wchar_t> const&, ... const&,
//                  qx::util::StringBase<wchar_t, char, wchar_t>&) and the form without const.
constexpr const char* kObtainConstSymbol = "_Z16ObtainActionLockRKN2qx4util10StringBaseIcwwEES4_RNS1_IwcwEE";
constexpr const char* kObtainMutableSymbol = "_Z16ObtainActionLockRN2qx4util10StringBaseIcwwEES3_RNS1_IwcwEE";
// RemoveActionLock(qx::util::StringBase<char, wchar_t, wchar_t> const&) and without const.
constexpr const char* kRemoveConstSymbol = "_Z16RemoveActionLockRKN2qx4util10StringBaseIcwwEE";
constexpr const char* kRemoveMutableSymbol = "_Z16RemoveActionLockRN2qx4util10StringBaseIcwwEE";

}  // namespace syslatch
