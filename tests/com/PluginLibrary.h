// Loads a plug-in the way a host does: dlopen by path, entry points by name.
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "hostapi/IUnknown.h"
#include "hostapi/QxEntryPoint.h"
#include "includes/hostkit/ComPtr.h"

namespace comtest {

struct DlClose {
  void operator()(void* handle) const noexcept { dlclose(handle); }
};
using unique_dl = std::unique_ptr<void, DlClose>;

class PluginLibrary {
 public:
  explicit PluginLibrary(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) ADD_FAILURE() << "dlopen " << path << ": " << dlerror();
  }

  template <class Fn>
  Fn Symbol(const char* name) const {
    if (!handle_) return nullptr;
    void* found = dlsym(handle_.get(), name);
    if (found == nullptr) ADD_FAILURE() << "dlsym " << name << ": " << dlerror();
    return reinterpret_cast<Fn>(found);
  }

  // A new object from `entry`, holding the reference it was created with.
  ComPtr<IUnknown> Create(const char* entry) const {
    ComPtr<IUnknown> object;
    auto create = Symbol<hostapi::CreateExpertFn>(entry);
    if (create == nullptr) return object;
    EXPECT_EQ(create(object.put()), S_OK);
    return object;
  }

 private:
  unique_dl handle_;
};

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

}  // namespace comtest
