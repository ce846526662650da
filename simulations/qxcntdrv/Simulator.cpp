#include "simulations/qxcntdrv/Simulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "simulations/qxcntdrv/BootId.h"

namespace qxsim {

namespace {

constexpr Status kBufferTooSmall = -26930;
// Answered for an attribute that does not exist and also for one stored under another kind.
constexpr Status kNotSupported = -26934;
constexpr Status kGeneralFailure = -26937;
constexpr Status kImageInvalid = -26938;

// Later calls are still carried out and passed to the fault table; they just leave no log entry.
constexpr std::size_t kMaxLogEntries = 100000;
constexpr std::size_t kKeptPayloadBytes = 4096;
// Nonzero, so a zero-initialised handle does not match an open one. Controllers and watchdogs draw
// from the same counter.
constexpr Handle kFirstHandle = 0x5158000000000001ull;

// An unset variable and an empty one give the same result, and Load treats both as not configured.
std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

// C++ guarantees that concurrent first calls construct a single object. The configuration is not
// read here but on the first operation.
Simulator& Simulator::Instance() {
  // Destroyed when the library is unloaded, so an unloaded driver leaves nothing behind.
  static Simulator instance;
  return instance;
}

// The environment is read once, so changing its variables afterwards has no effect until Reset.
void Simulator::EnsureLoaded() {
  if (!loaded_) Load();
}

void Simulator::Load() {
  loaded_ = true;
  settings_ = DefaultSettings();
  configError_ = SimError{};
  state_ = SimState{};
  bootId_ = ReadBootId();
  faults_.Reset();
  log_.clear();
  openControllers_.clear();
  openWatchdogs_.clear();
  nextHandle_ = kFirstHandle;
  lastPayload_.clear();
  writtenPayload_.clear();
  lastPayloadSize_ = 0;

  const std::string config = EnvironmentValue("QXSIM_CONFIG");
  bool ok = config.empty() || LoadConfigFile(config, settings_, configError_);
  const std::string stateOverride = EnvironmentValue("QXSIM_STATE");
  if (!stateOverride.empty()) settings_.stateFile = stateOverride;
  if (ok && !settings_.stateFile.empty()) {
    ok = LoadStateFile(settings_.stateFile, state_, configError_);
    // The file stays as it is until this boot writes: a reboot's outcome is told again to every process.
    const SimState running = RebootedSinceImage() ? SettledAfterReboot(state_, settings_.afterReboot) : state_;
    for (const auto& [attribute, value] : running.written) settings_.attributes[attribute] = value;
  }
  if (!ok) {
    std::fprintf(stderr, "qxcntdrv simulator: configuration error: %s\n", configError_.Describe().c_str());
    return;
  }
  for (const auto& [function, fault] : settings_.functionFaults) faults_.SetFunctionFault(function, fault);
  for (const auto& [attribute, fault] : settings_.attributeFaults) faults_.SetAttributeFault(attribute, fault);
}

// Has to come before argument checks, so that calls with bad handles or null pointers are logged
// too and a fault can take precedence over them. The entry is logged even when a fault then fires.
std::optional<Status> Simulator::Enter(const Call& call) {
  EnsureLoaded();
  if (log_.size() < kMaxLogEntries) {
    // Value initialisation zeroes the entry, and snprintf cuts a long name to fit while keeping
    // the terminating NUL.
    qxsim_call entry{};
    std::snprintf(entry.function, sizeof entry.function, "%s", call.function);
    entry.has_attribute = call.attribute.has_value();
    entry.attribute = call.attribute.value_or(0);
    entry.buffer_null = call.bufferNull;
    entry.size = call.size;
    entry.value = call.value;
    entry.buffer_zeroed = call.bufferZeroed;
    log_.push_back(entry);
  }
  return faults_.OnCall(call.function, call.attribute);
}

// The pointer refers into the settings map, so it may be used only while the lock is held and the
// attribute is not removed.
const AttributeValue* Simulator::Find(std::uint32_t attribute, ValueKind kind) const {
  const auto it = settings_.attributes.find(attribute);
  if (it == settings_.attributes.end() || it->second.kind != kind) return nullptr;
  return &it->second;
}

Status Simulator::Write(std::uint32_t attribute, const AttributeValue& value) {
  settings_.attributes[attribute] = value;
  if (settings_.stateFile.empty()) return 0;
  if (RebootedSinceImage()) state_ = SettledAfterReboot(state_, settings_.afterReboot);
  state_.written[attribute] = value;
  if (attribute == kFirmwareVersionAttribute && state_.image && value.kind == ValueKind::Text) {
    state_.image->version = value.text;
  }
  return SaveStateFile(settings_.stateFile, state_) ? 0 : kGeneralFailure;
}

bool Simulator::RebootedSinceImage() const {
  return state_.image && !state_.image->bootId.empty() && !bootId_.empty() && state_.image->bootId != bootId_;
}

Status Simulator::KeepImage(std::uint64_t bytes) {
  if (settings_.stateFile.empty()) return 0;
  WrittenImage image;
  image.bytes = bytes;
  image.bootId = bootId_;
  if (state_.image && !RebootedSinceImage()) {
    image.versionBefore = state_.image->versionBefore;  // it still runs what it booted with
  } else if (const AttributeValue* running = Find(kFirmwareVersionAttribute, ValueKind::Text)) {
    image.versionBefore = running->text;
  }
  if (RebootedSinceImage()) state_ = SettledAfterReboot(state_, settings_.afterReboot);
  state_.image = image;
  return SaveStateFile(settings_.stateFile, state_) ? 0 : kGeneralFailure;
}

Status Simulator::OpenController(Handle* controller) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto injected = Enter({"QXCNTDRV_openController", std::nullopt, controller == nullptr, 0, 0})) return *injected;
  // A configuration error surfaces here as a failed open. The caller's handle variable is left
  // untouched.
  if (!configError_.problem.empty() || controller == nullptr) return kGeneralFailure;
  *controller = nextHandle_++;
  openControllers_.insert(*controller);
  return 0;
}

Status Simulator::CloseController(Handle controller) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto injected = Enter({"QXCNTDRV_closeController", std::nullopt, false, 0, controller})) return *injected;
  // erase reports how many handles it removed, so closing an unknown or already closed handle
  // fails.
  return openControllers_.erase(controller) != 0 ? 0 : kGeneralFailure;
}

Status Simulator::GetAttributeUTF8(Handle controller, std::uint32_t attribute, char* buffer, std::uint64_t* size) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t sizeIn = size != nullptr ? *size : 0;
  const bool zeroed = buffer != nullptr && std::all_of(buffer, buffer + sizeIn, [](char c) { return c == 0; });
  if (auto injected = Enter({"QXCNTDRV_getAttributeUTF8", attribute, buffer == nullptr, sizeIn, 0, zeroed}))
    return *injected;
  if (!IsOpen(controller) || size == nullptr) return kGeneralFailure;
  if (reportedSize_ && reportedSize_->first == attribute && buffer == nullptr) {
    *size = reportedSize_->second;
    return kBufferTooSmall;
  }
  const AttributeValue* value = Find(attribute, ValueKind::Text);
  if (value == nullptr) return kNotSupported;
  const std::uint64_t length = value->text.size();
  const std::uint64_t required = settings_.textWithoutNul ? length : length + 1;
  if (buffer == nullptr || sizeIn < required || required == 0) {
    *size = required;
    return kBufferTooSmall;
  }
  std::memcpy(buffer, value->text.data(), length);
  if (!settings_.textWithoutNul) buffer[length] = '\0';
  *size = required;
  return 0;
}

Status Simulator::GetAttributeU32(Handle controller, std::uint32_t attribute, std::uint32_t* value) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (auto injected = Enter({"QXCNTDRV_getAttributeU32", attribute, value == nullptr, 0, 0})) return *injected;
  if (heldRead_ != 0 && attribute == heldRead_) {
    const std::uint64_t generation = generation_;
    ++heldReads_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return heldRead_ != attribute || generation_ != generation; });
    --heldReads_;
  }
  if (!IsOpen(controller) || value == nullptr) return kGeneralFailure;
  const AttributeValue* stored = Find(attribute, ValueKind::U32);
  if (stored == nullptr) return kNotSupported;
  *value = stored->u32;
  return 0;
}

// No conversion takes place: an attribute stored as U32 is not supported here, even if its number
// would fit.
Status Simulator::GetAttributeI32(Handle controller, std::uint32_t attribute, std::int32_t* value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto injected = Enter({"QXCNTDRV_getAttributeI32", attribute, value == nullptr, 0, 0})) return *injected;
  if (!IsOpen(controller) || value == nullptr) return kGeneralFailure;
  const AttributeValue* stored = Find(attribute, ValueKind::I32);
  if (stored == nullptr) return kNotSupported;
  *value = stored->i32;
  return 0;
}

Status Simulator::GetAttributeDBL(Handle controller, std::uint32_t attribute, double* value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto injected = Enter({"QXCNTDRV_getAttributeDBL", attribute, value == nullptr, 0, 0})) return *injected;
  if (!IsOpen(controller) || value == nullptr) return kGeneralFailure;
  const AttributeValue* stored = Find(attribute, ValueKind::Double);
  if (stored == nullptr) return kNotSupported;
  *value = stored->dbl;
  return 0;
}

Status Simulator::SetAttributeUTF8(Handle controller, std::uint32_t attribute, const char* value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto injected = Enter({"QXCNTDRV_setAttributeUTF8", attribute, value == nullptr, 0, 0})) return *injected;
  if (!IsOpen(controller) || value == nullptr) return kGeneralFailure;
  // Only an existing text attribute can be written, so a driver call can neither create one nor
  // change its kind.
  if (Find(attribute, ValueKind::Text) == nullptr) return kNotSupported;
  AttributeValue text;
  text.kind = ValueKind::Text;
  text.text = value;
  return Write(attribute, text);
}

// The value is logged before the checks, so a rejected write still shows what was sent.
Status Simulator::SetAttributeU32(Handle controller, std::uint32_t attribute, std::uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto injected = Enter({"QXCNTDRV_setAttributeU32", attribute, false, 0, value})) return *injected;
  if (!IsOpen(controller)) return kGeneralFailure;
  if (Find(attribute, ValueKind::U32) == nullptr) return kNotSupported;
  AttributeValue number;
  number.kind = ValueKind::U32;
  number.u32 = value;
  return Write(attribute, number);
}

Status Simulator::UpdateFirmware2(Handle controller, const void* payload, std::uint64_t byteCount,
                                  std::uint32_t force) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (auto injected = Enter({"QXCNTDRV_updateFirmware2", std::nullopt, payload == nullptr, byteCount, force}))
    return *injected;
  if (!IsOpen(controller)) return kGeneralFailure;
  if (payload == nullptr || byteCount == 0) return kImageInvalid;
  const std::string& magic = settings_.payloadMagic;
  if (byteCount < magic.size() || std::memcmp(payload, magic.data(), magic.size()) != 0) return kImageInvalid;
  const auto* bytes = static_cast<const unsigned char*>(payload);
  lastPayload_.assign(bytes, bytes + std::min<std::uint64_t>(byteCount, kKeptPayloadBytes));
  lastPayloadSize_ = byteCount;

  const std::uint64_t generation = generation_;
  const auto resetMeanwhile = [&] { return generation_ != generation; };
  ++heldUpdates_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !holdUpdates_ || resetMeanwhile(); });
  --heldUpdates_;
  // Writing the image takes a while on a real controller; other calls go on meanwhile.
  changed_.wait_for(lock, std::chrono::milliseconds(settings_.updateDurationMs), resetMeanwhile);
  // Another process holds the write open for as long as it needs, whatever the machine's speed.
  const std::string holdFile = settings_.updateHoldFile;
  while (!holdFile.empty() && ::access(holdFile.c_str(), F_OK) == 0 &&
         !changed_.wait_for(lock, std::chrono::milliseconds(20), resetMeanwhile)) {
  }
  // A controller takes the payload in over the whole write; these are the bytes
  // its last part would have read.
  writtenPayload_.assign(bytes, bytes + std::min<std::uint64_t>(byteCount, kKeptPayloadBytes));
  const Status result = settings_.updateResult;
  if (result < 0 || resetMeanwhile()) return result;
  const Status kept = KeepImage(byteCount);
  return kept != 0 ? kept : result;
}

// mode goes to the log but does not influence the result.
Status Simulator::PerformSelfTest(Handle controller, std::uint32_t mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto injected = Enter({"QXCNTDRV_performSelfTest", std::nullopt, false, 0, mode})) return *injected;
  if (!IsOpen(controller)) return kGeneralFailure;
  return settings_.selfTestResult;
}

Status Simulator::OpenWatchdog(Handle* watchdog) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto injected = Enter({"QXCNTDRV_openWatchdog", std::nullopt, watchdog == nullptr, 0, 0})) return *injected;
  if (watchdog == nullptr) return kGeneralFailure;
  *watchdog = nextHandle_++;
  openWatchdogs_.insert(*watchdog);
  return 0;
}

// function serves as both the log name and the fault key. With closes set the handle is forgotten,
// so any further call with it fails.
Status Simulator::WatchdogCall(const char* function, Handle watchdog, bool closes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto injected = Enter({function, std::nullopt, false, 0, watchdog})) return *injected;
  if (openWatchdogs_.count(watchdog) == 0) return kGeneralFailure;
  if (closes) openWatchdogs_.erase(watchdog);
  return 0;
}

// Returns at once instead of blocking until a notification arrives.
Status Simulator::WaitForWatchdogNotification(Handle watchdog, std::uint32_t* notification) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto injected =
          Enter({"QXCNTDRV_waitForWatchdogNotification", std::nullopt, notification == nullptr, 0, watchdog}))
    return *injected;
  if (openWatchdogs_.count(watchdog) == 0 || notification == nullptr) return kGeneralFailure;
  *notification = 0;  // the simulated watchdog never expires
  return 0;
}

Status Simulator::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  holdUpdates_ = false;
  heldRead_ = 0;
  reportedSize_.reset();
  changed_.notify_all();
  Load();
  return configError_.problem.empty() ? 0 : kGeneralFailure;
}

// Loads the configuration if needed, so it can be asked before any driver call. An empty string
// means there is no error.
std::string Simulator::ConfigError() {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  return configError_.problem.empty() ? std::string() : configError_.Describe();
}

// Can create an attribute or change its kind, unlike the driver's setters. It bypasses Write, so
// the value does not reach the state file and is lost on Reset.
Status Simulator::SetAttribute(std::uint32_t attribute, const AttributeValue& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  settings_.attributes[attribute] = value;
  return 0;
}

// Lasts until Reset, which brings back an attribute that the defaults or files define.
Status Simulator::RemoveAttribute(std::uint32_t attribute) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  return settings_.attributes.erase(attribute) != 0 ? 0 : kNotSupported;
}

// Hands out a copy, so the caller can use it after the lock is gone.
std::optional<AttributeValue> Simulator::Attribute(std::uint32_t attribute) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  const auto it = settings_.attributes.find(attribute);
  if (it == settings_.attributes.end()) return std::nullopt;
  return it->second;
}

// The name check needs no lock, as it reads a constant table.
Status Simulator::SetFunctionFault(const std::string& function, const FaultRule& fault) {
  if (!IsDriverFunction(function)) return kGeneralFailure;
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  faults_.SetFunctionFault(function, fault);
  return 0;
}

// The attribute need not exist in the settings; no check is made.
void Simulator::SetAttributeFault(std::uint32_t attribute, const FaultRule& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  faults_.SetAttributeFault(attribute, fault);
}

void Simulator::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Loading has to come first. Otherwise the next call would load the configuration and install
  // its faults after they had been cleared.
  EnsureLoaded();
  faults_.ClearFaults();
}

void Simulator::SetSelfTestResult(Status status) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  settings_.selfTestResult = status;
}

// An update already in its timed wait keeps the old duration but returns the new status.
void Simulator::SetFirmwareUpdate(std::uint32_t durationMs, Status status) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  settings_.updateDurationMs = durationMs;
  settings_.updateResult = status;
}

void Simulator::SetPayloadMagic(const std::string& magic) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  settings_.payloadMagic = magic;
}

void Simulator::SetTextWithoutNul(bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  settings_.textWithoutNul = enabled;
}

// Affects updates that have not yet passed the hold point; one already in its timed wait carries
// on. Releasing the hold wakes those that are waiting.
void Simulator::HoldFirmwareUpdates(bool hold) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  holdUpdates_ = hold;
  changed_.notify_all();
}

void Simulator::HoldReads(std::uint32_t attribute) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  heldRead_ = attribute;
  changed_.notify_all();
}

void Simulator::WaitForHeldReads(std::uint32_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  EnsureLoaded();
  changed_.wait(lock, [&] { return heldReads_ >= count; });
}

void Simulator::ReportTextSize(std::uint32_t attribute, std::uint64_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  if (attribute == 0) {
    reportedSize_.reset();
  } else {
    reportedSize_ = std::make_pair(attribute, size);
  }
}

// Blocks without a time limit until that many updates sit at the hold point, so it is meant to
// follow HoldFirmwareUpdates(true). The lock is free during the wait, which lets the updates get
// there.
void Simulator::WaitForHeldUpdates(std::uint32_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  EnsureLoaded();
  changed_.wait(lock, [&] { return heldUpdates_ >= count; });
}

std::uint64_t Simulator::CallCount(const std::string& function) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  return faults_.CallCount(function);
}

std::uint64_t Simulator::CallLogSize() {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  return log_.size();
}

// Copies the entry out under the lock; entry is untouched when the index is past the end.
bool Simulator::CallLogEntry(std::uint64_t index, qxsim_call& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  if (index >= log_.size()) return false;
  entry = log_[index];
  return true;
}

std::uint32_t Simulator::OpenControllerCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  return static_cast<std::uint32_t>(openControllers_.size());
}

// Copies at most capacity bytes of what was kept, but returns the full size sent, which can exceed
// the 4096 bytes available. A null buffer just asks for the size.
std::uint64_t Simulator::LastPayload(void* buffer, std::uint64_t capacity) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  if (buffer != nullptr && !lastPayload_.empty()) {
    std::memcpy(buffer, lastPayload_.data(), std::min<std::uint64_t>(capacity, lastPayload_.size()));
  }
  return lastPayloadSize_;
}

// Returns the number of bytes kept, at most 4096, and not the full payload size as LastPayload
// does.
std::uint64_t Simulator::WrittenPayload(void* buffer, std::uint64_t capacity) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  if (buffer != nullptr && !writtenPayload_.empty()) {
    std::memcpy(buffer, writtenPayload_.data(), std::min<std::uint64_t>(capacity, writtenPayload_.size()));
  }
  return writtenPayload_.size();
}

}  // namespace qxsim
