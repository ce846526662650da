#include "qx/util/CqxCS.h"

namespace Kodex {

CqxCS::CqxCS() : mutex_(std::make_unique<qx::util::RecursiveMutex>()) {}

CqxCS::~CqxCS() = default;

bool CqxCS::Lock(std::uint32_t /*timeout: waits without limit*/) {
  mutex_->Lock();
  return true;
}

void CqxCS::Unlock() { mutex_->Unlock(); }

}  // namespace Kodex
