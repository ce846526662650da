// The counting interface of an intrusive holder.
#pragma once

#include <cstdint>

namespace hostkit {

class SharedPtrHelperBase {
 public:
  // Both return the count the change produced.
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  virtual ~SharedPtrHelperBase() = default;
};

}  // namespace hostkit
