// The critical section guarding shared objects (property bags, item cache, notification sink).
#pragma once

#include <cstdint>
#include <memory>

#include "qx/util/CqxSyncObject.h"
#include "qx/util/RecursiveMutex.h"

namespace Kodex {

class CqxCS : public CqxSyncObject {
 public:
  CqxCS();
  ~CqxCS() override;

  // Waits without limit whatever `timeout` says; always true.
  bool Lock(std::uint32_t timeout = 0xFFFFFFFFu) override;
  void Unlock() override;

 private:
  std::unique_ptr<qx::util::RecursiveMutex> mutex_;
};

}  // namespace Kodex

#include "qx/util/CqxCSLock.h"
