// Loads a plug-in the way a host does: dlopen by path, entry points by name.
// The one loader of the tests and benchmarks.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "hostapi/IUnknown.h"
#include "hostapi/QxEntryPoint.h"
#include "includes/hostkit/ComPtr.h"

namespace qxtest {

struct DlClose {
  void operator()(void* handle) const noexcept;
};
using unique_dl = std::unique_ptr<void, DlClose>;

class PluginLibrary {
 public:
  // A library that cannot be loaded is a test failure; its symbols are then null.
  explicit PluginLibrary(const char* path);

  template <class Fn>
  Fn Symbol(const char* name) const {
    return reinterpret_cast<Fn>(Find(name));
  }

  // A new object from `entry`, holding the reference it was created with.
  ComPtr<IUnknown> Create(const char* entry) const {
    ComPtr<IUnknown> object;
    auto create = Symbol<hostapi::CreateExpertFn>(entry);
    if (create == nullptr) return object;
    EXPECT_EQ(create(object.put()), S_OK);
    return object;
  }

  // Leaves the library loaded for the rest of the process.
  void Keep() noexcept { handle_.release(); }

 private:
  void* Find(const char* name) const;
  unique_dl handle_;
};

// The plug-in's entry point from a library loaded once per process and kept, as
// a host keeps an expert library it still uses. Raises std::runtime_error when
// the library or its entry point cannot be found.
hostapi::CreateExpertFn KeptEntryPoint(const char* path);

// Asks `object` for I and keeps the reference the answer carries.
template <class I>
ComPtr<I> Query(IUnknown* object) {
  ComPtr<I> out;
  EXPECT_EQ(object->QueryInterface(kIidOf<I>, out.put_void()), S_OK);
  return out;
}

// The count after one more AddRef/Release pair, i.e. the current count.
inline ULONG RefCountOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

}  // namespace qxtest
