// Driver replies of any bytes and sizes: text attributes read through the
// wrapper's two-step read and stored into a property bag, the way the
// controller item publishes them. What is stored must read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "fuzz/replydriver/ReplyDriver.h"
#include "includes/cCntDrvWrapper_ex.h"
#include "includes/hostkit/HResultException.h"
#include "includes/hostkit/propbag/PropertyBagHandle.h"
#include "propertybag/CtqDynamicPropertyBag.h"
#include "qx/util/Exception.h"
#include "status/QxErrException.h"

namespace {

using nQxControllerSysApiExpert_16_2::nQxCntDrvWrapper::cCntDrvWrapper_ex;

constexpr std::size_t kMaxInput = 1U << 18;
constexpr int kMaxReads = 16;
constexpr ULONG kFirstTag = 0x01004000;
constexpr std::uint32_t kFirstAttribute = 0x10000100;

void Require(bool condition) {
  if (!condition) std::abort();
}

cCntDrvWrapper_ex& Wrapper() {
  static cCntDrvWrapper_ex* const wrapper = [] {
    auto* w = new cCntDrvWrapper_ex();
    w->openController();
    return w;
  }();
  return *wrapper;
}

ComPtr<ItqSysPropertyBag4> NewBag() {
  CtqDynamicPropertyBagObject* raw = nullptr;
  if (CtqDynamicPropertyBagObject::CreateInstance(&raw) != S_OK) return {};
  raw->AddRef();
  return ComPtr<ItqSysPropertyBag4>::Adopt(raw);
}

class PublishingHandle : public hostkit::PropertyBagHandle {
 public:
  using PropertyBagHandle::PropertyBagHandle;
};

// The failures a bad reply may cause; anything else escaping is a finding.
template <class Operation>
bool Survives(Operation operation) {
  try {
    operation();
    return true;
  } catch (const qxerr::Exception&) {
  } catch (const hostkit::HResultException&) {
  } catch (const qx::util::exception::Exception&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  qxreply_setScript(data, size);
  const ComPtr<ItqSysPropertyBag4> bag = NewBag();
  Require(static_cast<bool>(bag));
  PublishingHandle handle(bag);
  for (int i = 0; i < kMaxReads; ++i) {
    const ULONG tag = kFirstTag + static_cast<ULONG>(i) * 0x1000;
    std::string text = "unchanged";
    if (!Survives([&] { Wrapper().getAttributeUTF8(kFirstAttribute + static_cast<std::uint32_t>(i), text); })) {
      continue;
    }
    Require(text.find('\0') == std::string::npos);
    if (!Survives([&] { handle.Set(hostkit::PlainTag<std::string>{tag}, text); })) continue;
    std::string back;
    Require(Survives([&] { back = handle.GetString(tag); }));
    Require(back == text);
  }
  return 0;
}
