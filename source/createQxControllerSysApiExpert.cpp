// The plug-in's one export: hands the host the expert object.
#include <exception>
#include <new>
#include <type_traits>

#include "hostapi/QxEntryPoint.h"
#include "includes/hostkit/CQXComObject.h"
#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/ExpertAdapter.h"
#include "includes/oskit/protons/thread/tTrace.h"
#include "source/cQxControllerSysApiExpert.h"

namespace {
using ExpertObject = CQXComObject<hostkit::ExpertAdapter<nQxControllerSysApiExpert_16_2::cQxControllerSysApiExpert>>;

// Nothing calls the trace, so without this reference the linker would drop it and the
// library would load without the trace object its platform layer expects to exist.
[[maybe_unused]] __attribute__((used)) nOSKIT000::tTrace& (*const kTraceAnchor)() noexcept = &nOSKIT000::ProcessTrace;
}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT createQxControllerSysApiExpert(IUnknown** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  try {
    ExpertObject* object = nullptr;
    const HRESULT created = ExpertObject::CreateInstance(&object);
    if (FAILED(created)) return created;
    // The object starts unowned: it must come out of construction with no references.
    ItqSysExpert* primary = object;
    if (object->RefCount() != 0) return E_UNEXPECTED;
    primary->AddRef();
    *out = primary;
    return S_OK;
  } catch (int hr) {
    return hr < 0 ? hr : E_FAIL;  // a non-negative value would report a failure as success
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

static_assert(std::is_same_v<decltype(&createQxControllerSysApiExpert), hostapi::CreateExpertFn>,
              "the export must match the signature hosts call");
