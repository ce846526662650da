// Everything a configuration file can set: attribute values, behaviours and
// injected faults, with the defaults of a plausible controller.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "simulations/qxcntdrv/IniFile.h"

namespace qxsim {

enum class ValueKind { Text, U32, I32, Double };

struct AttributeValue {
  ValueKind kind = ValueKind::Text;
  std::string text;
  std::uint32_t u32 = 0;
  std::int32_t i32 = 0;
  double dbl = 0.0;
};

using AttributeMap = std::map<std::uint32_t, AttributeValue>;

// The installed firmware's version, which a firmware write is followed by.
constexpr std::uint32_t kFirmwareVersionAttribute = 0x10000400;

// A status answered instead of doing the work: on every call (nth 0) or only on the nth.
struct FaultRule {
  std::int32_t status = 0;
  std::uint32_t nth = 0;
};

// What a controller runs after a reboot that follows a firmware write.
enum class AfterReboot {
  Apply,   // the written image, reporting the version written after it
  KeepOld  // the firmware it ran before the write
};

struct SimSettings {
  AttributeMap attributes;
  std::int32_t selfTestResult = 0;
  std::uint32_t updateDurationMs = 3000;
  std::int32_t updateResult = 0;
  std::string payloadMagic;     // empty: every payload is accepted
  std::string updateHoldFile;   // while this file exists, a write does not end
  AfterReboot afterReboot = AfterReboot::Apply;
  bool textWithoutNul = false;  // report text sizes without the NUL and never write one
  std::string stateFile;
  std::map<std::string, FaultRule> functionFaults;
  std::map<std::uint32_t, FaultRule> attributeFaults;
};

SimSettings DefaultSettings();

// The names of the 17 driver functions, for validating fault targets.
bool IsDriverFunction(const std::string& name);

// Applies a configuration file over settings; false with error on the first problem.
bool LoadConfigFile(const std::string& path, SimSettings& settings, SimError& error);

// A firmware image written and not yet followed by a reboot.
struct WrittenImage {
  std::string versionBefore;  // what the controller ran before the write ("" when it had no version)
  std::string version;        // the version written after the image; "" until then
  std::uint64_t bytes = 0;
  std::string bootId;  // the boot of the write; "" when unknown
};

// What the controller keeps across processes: attribute writes and the last image.
struct SimState {
  AttributeMap written;
  std::optional<WrittenImage> image;
};

// The state once the controller rebooted after its image: the version it runs is
// kept as a write and the image is settled.
SimState SettledAfterReboot(SimState state, AfterReboot mode);

// Reads a state file of earlier writes; a missing file is an empty state.
bool LoadStateFile(const std::string& path, SimState& state, SimError& error);
// Replaces the state file atomically; false when it cannot be written.
bool SaveStateFile(const std::string& path, const SimState& state);

}  // namespace qxsim
