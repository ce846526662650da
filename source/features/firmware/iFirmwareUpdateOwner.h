// What the update thread may do to the item that started it, and nothing more:
// the thread never sees the item itself.
#pragma once

#include <cstdint>
#include <string>

namespace nQxControllerSysApiExpert_16_2 {

class iFirmwareUpdateOwner {
 public:
  // Gives the action lock back to the service, if one is held. Never raises.
  virtual void ReleaseActionLock() noexcept = 0;
  virtual void ClearUpdateToken() = 0;
  virtual void SetFirmwareUpdateState(std::int32_t state, const std::string& text, std::int32_t progress) = 0;

 protected:
  // The owner outlives the thread and is never destroyed through this interface.
  ~iFirmwareUpdateOwner() = default;
};

}  // namespace nQxControllerSysApiExpert_16_2
