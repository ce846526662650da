// Everything a configuration file can set: attribute values, behaviours and
// injected faults, with the defaults of a plausible controller.
#pragma once

#include <cstdint>
#include <map>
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

// A status answered instead of doing the work: on every call (nth 0) or only on the nth.
struct FaultRule {
  std::int32_t status = 0;
  std::uint32_t nth = 0;
};

struct SimSettings {
  AttributeMap attributes;
  std::int32_t selfTestResult = 0;
  std::uint32_t updateDurationMs = 3000;
  std::int32_t updateResult = 0;
  std::string payloadMagic;     // empty: every payload is accepted
  std::string updateHoldFile;   // while this file exists, a write does not end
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

// Reads a state file of earlier attribute writes; a missing file is an empty state.
bool LoadStateFile(const std::string& path, AttributeMap& written, SimError& error);
// Replaces the state file atomically; false when it cannot be written.
bool SaveStateFile(const std::string& path, const AttributeMap& written);

}  // namespace qxsim
