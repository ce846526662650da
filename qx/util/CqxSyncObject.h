// The abstract lock of the plug-in's shared objects.
#pragma once

#include <cstdint>

namespace Kodex {

class CqxSyncObject {
 public:
  CqxSyncObject() = default;
  virtual ~CqxSyncObject() = default;
  CqxSyncObject(const CqxSyncObject&) = delete;
  CqxSyncObject& operator=(const CqxSyncObject&) = delete;

  // Nothing in the plug-in reads the attribute; it is kept for the lock's users.
  virtual void SetAttribute(int attribute) { attribute_ = attribute; }
  virtual bool Lock(std::uint32_t timeout) = 0;
  virtual void Unlock() = 0;

  int Attribute() const noexcept { return attribute_; }

 private:
  std::int32_t attribute_ = 0;
};

}  // namespace Kodex
