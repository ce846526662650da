// The simulated controller: attribute state, behaviours, faults and the call
// log behind the exported driver and control functions. One per process;
// every operation takes the state lock, except that a firmware update waits
// with the lock released so other calls go on meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "simulations/qxcntdrv/FaultTable.h"
#include "simulations/qxcntdrv/SimSettings.h"
#include "simulations/qxcntdrv/qxsim_control.h"

namespace qxsim {

using Status = std::int32_t;
using Handle = std::uint64_t;

class Simulator {
 public:
  static Simulator& Instance();

  Status OpenController(Handle* controller);
  Status CloseController(Handle controller);
  Status GetAttributeUTF8(Handle controller, std::uint32_t attribute, char* buffer, std::uint64_t* size);
  Status GetAttributeU32(Handle controller, std::uint32_t attribute, std::uint32_t* value);
  Status GetAttributeI32(Handle controller, std::uint32_t attribute, std::int32_t* value);
  Status GetAttributeDBL(Handle controller, std::uint32_t attribute, double* value);
  Status SetAttributeUTF8(Handle controller, std::uint32_t attribute, const char* value);
  Status SetAttributeU32(Handle controller, std::uint32_t attribute, std::uint32_t value);
  Status UpdateFirmware2(Handle controller, const void* payload, std::uint64_t byteCount, std::uint32_t force);
  Status PerformSelfTest(Handle controller, std::uint32_t mode);
  Status OpenWatchdog(Handle* watchdog);
  Status WatchdogCall(const char* function, Handle watchdog, bool closes);
  Status WaitForWatchdogNotification(Handle watchdog, std::uint32_t* notification);

  Status Reset();
  std::string ConfigError();
  Status SetAttribute(std::uint32_t attribute, const AttributeValue& value);
  Status RemoveAttribute(std::uint32_t attribute);
  std::optional<AttributeValue> Attribute(std::uint32_t attribute);
  Status SetFunctionFault(const std::string& function, const FaultRule& fault);
  void SetAttributeFault(std::uint32_t attribute, const FaultRule& fault);
  void ClearFaults();
  void SetSelfTestResult(Status status);
  void SetFirmwareUpdate(std::uint32_t durationMs, Status status);
  void SetPayloadMagic(const std::string& magic);
  void SetTextWithoutNul(bool enabled);
  void HoldFirmwareUpdates(bool hold);
  void WaitForHeldUpdates(std::uint32_t count);
  // 0 releases the held reads.
  void HoldReads(std::uint32_t attribute);
  void WaitForHeldReads(std::uint32_t count);
  void ReportTextSize(std::uint32_t attribute, std::uint64_t size);
  std::uint64_t CallCount(const std::string& function);
  std::uint64_t CallLogSize();
  bool CallLogEntry(std::uint64_t index, qxsim_call& entry);
  std::uint32_t OpenControllerCount();
  std::uint64_t LastPayload(void* buffer, std::uint64_t capacity);
  std::uint64_t WrittenPayload(void* buffer, std::uint64_t capacity);

 private:
  struct Call {
    const char* function;
    std::optional<std::uint32_t> attribute;
    bool bufferNull;
    std::uint64_t size;
    std::uint64_t value;
    bool bufferZeroed = false;
  };

  Simulator() = default;
  // Loads the configuration on first use; callers hold the lock.
  void EnsureLoaded();
  void Load();
  // Logs and counts the call; the injected status, if a fault fires.
  std::optional<Status> Enter(const Call& call);
  const AttributeValue* Find(std::uint32_t attribute, ValueKind kind) const;
  bool IsOpen(Handle controller) const { return openControllers_.count(controller) != 0; }
  Status Write(std::uint32_t attribute, const AttributeValue& value);
  // Whether the boot now running is not the one of the last image's write.
  bool RebootedSinceImage() const;
  // Records a finished image write in the state file.
  Status KeepImage(std::uint64_t bytes);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool loaded_ = false;
  std::uint64_t generation_ = 0;  // bumped by Reset, so waits in a running update end
  SimSettings settings_;
  SimError configError_;
  SimState state_;      // what the state file keeps
  std::string bootId_;  // of the boot this process runs in; "" when unknown
  FaultTable faults_;
  std::vector<qxsim_call> log_;
  std::set<Handle> openControllers_;
  std::set<Handle> openWatchdogs_;
  Handle nextHandle_ = 0;
  bool holdUpdates_ = false;
  std::uint32_t heldUpdates_ = 0;
  std::uint32_t heldRead_ = 0;  // the attribute whose unsigned reads wait; 0: none
  std::uint32_t heldReads_ = 0;
  // The text attribute whose size query answers this size, whatever it holds.
  std::optional<std::pair<std::uint32_t, std::uint64_t>> reportedSize_;
  std::vector<unsigned char> lastPayload_;
  std::vector<unsigned char> writtenPayload_;  // read again as the write ends
  std::uint64_t lastPayloadSize_ = 0;
};

}  // namespace qxsim
