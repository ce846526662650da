// A test-only plug-in: the real adapter over the scriptable expert.
#include "hostapi/QxEntryPoint.h"
#include "includes/hostkit/CQXComObject.h"
#include "includes/hostkit/ExpertAdapter.h"
#include "tests/com/TestExpert.h"

namespace {

class CountedAdapter : public hostkit::ExpertAdapter<comtest::TestExpert> {
 protected:
  ~CountedAdapter() override { ++comtest::Script().objectsDestroyed; }
};

using TestObject = CQXComObject<CountedAdapter>;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT createQxTestExpert(IUnknown** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  TestObject* object = nullptr;
  const HRESULT created = TestObject::CreateInstance(&object);
  if (FAILED(created)) return created;
  ItqSysExpert* primary = object;
  primary->AddRef();
  *out = primary;
  return S_OK;
}

extern "C" __attribute__((visibility("default"))) comtest::TestExpertScript* qxtestScript() {
  return &comtest::Script();
}
