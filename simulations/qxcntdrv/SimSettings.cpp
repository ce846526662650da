#include "simulations/qxcntdrv/SimSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace qxsim {

namespace {

// Fault keys must match one of these names exactly, including case. A name missing here would be
// tried as an attribute number and then rejected.
constexpr const char* kDriverFunctions[] = {"QXCNTDRV_openController",
                                            "QXCNTDRV_closeController",
                                            "QXCNTDRV_getAttributeUTF8",
                                            "QXCNTDRV_getAttributeU32",
                                            "QXCNTDRV_getAttributeI32",
                                            "QXCNTDRV_getAttributeDBL",
                                            "QXCNTDRV_setAttributeUTF8",
                                            "QXCNTDRV_setAttributeU32",
                                            "QXCNTDRV_updateFirmware2",
                                            "QXCNTDRV_performSelfTest",
                                            "QXCNTDRV_openWatchdog",
                                            "QXCNTDRV_closeWatchdog",
                                            "QXCNTDRV_petWatchdog",
                                            "QXCNTDRV_startWatchdogTimer",
                                            "QXCNTDRV_stopWatchdogTimer",
                                            "QXCNTDRV_waitForWatchdogNotification",
                                            "QXCNTDRV_cancelWaitForWatchdogNotification"};

AttributeValue Text(const char* text) {
  AttributeValue v;
  v.kind = ValueKind::Text;
  v.text = text;
  return v;
}

AttributeValue U32(std::uint32_t value) {
  AttributeValue v;
  v.kind = ValueKind::U32;
  v.u32 = value;
  return v;
}

// Whole text as an integer in [min, max]; decimal, or hexadecimal after 0x.
bool ParseInteger(const std::string& text, long long min, long long max, long long& out) {
  // Without the empty check, strtoll would stop at the start of the text, which is also its end,
  // and "" would count as 0.
  if (text.empty() || text.size() > 24) return false;
  // The base is chosen here rather than by strtoll, so a leading zero does not mean octal: "010"
  // is 10. A bare "0x" is read as decimal, stops at the x and fails the end check.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // strtoll sets errno on overflow but does not clear it, so an older error would otherwise reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
  if (errno != 0 || end != text.c_str() + text.size() || value < min || value > max) return false;
  out = value;
  return true;
}

// Leaves out untouched on failure. "0xFFFFFFFF" gives 4294967295, while "4294967296" and "-1" are
// out of range.
bool ParseU32(const std::string& text, std::uint32_t& out) {
  long long v = 0;
  if (!ParseInteger(text, 0, std::numeric_limits<std::uint32_t>::max(), v)) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

// Negative values need a minus sign: "0xFFFFFFFF" is 4294967295 here, above the limit of
// 2147483647, and is rejected rather than read as -1.
bool ParseI32(const std::string& text, std::int32_t& out) {
  long long v = 0;
  if (!ParseInteger(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), v))
    return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// Unlike the integer parsers this one writes out even when it returns false, so callers must drop
// the value on failure.
bool ParseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// Spellings are case-sensitive, and out keeps its old value when none matches.
bool ParseBool(const std::string& text, bool& out) {
  if (text == "true" || text == "yes" || text == "1") return out = true, true;
  if (text == "false" || text == "no" || text == "0") return out = false, true;
  return false;
}

// "<status>" or "<status> @ <n>".
bool ParseFault(const std::string& text, FaultRule& out) {
  // Without an '@' the position is npos and substr takes the whole text. "-5 @ 3" splits into "-5
  // " and " 3", which become status -5 on the third call.
  const auto at = text.find('@');
  std::string status = text.substr(0, at);
  while (!status.empty() && status.back() == ' ') status.pop_back();
  // The trailing spaces had to go first, because ParseInteger demands that the number reach the
  // end of the text.
  if (!ParseI32(status, out.status)) return false;
  // Zero stands for every call, so it is set when no '@' follows; an explicit "@ 0" is refused
  // below.
  out.nth = 0;
  if (at == std::string::npos) return true;
  std::string nth = text.substr(at + 1);
  // With nothing but spaces after the '@', the search gives npos, erase empties the string and
  // ParseU32 rejects it.
  nth.erase(0, nth.find_first_not_of(' '));
  return ParseU32(nth, out.nth) && out.nth != 0;
}

// These names also tell the type of a value, and SaveStateFile writes the same four, so they must
// change together.
bool IsValueSection(const std::string& section) {
  return section == "text" || section == "u32" || section == "i32" || section == "double";
}

// Expects a section that IsValueSection accepted, since the last branch takes whatever remains as
// a double. The map changes only after both key and value have parsed.
bool ParseAttribute(const IniEntry& entry, AttributeMap& into, std::string& problem) {
  std::uint32_t attribute = 0;
  if (!ParseU32(entry.key, attribute)) {
    problem = "attribute '" + entry.key + "' is not a 32-bit number";
    return false;
  }
  AttributeValue value;
  bool ok = true;
  if (entry.section == "text") {
    value.kind = ValueKind::Text;
    value.text = entry.value;
  } else if (entry.section == "u32") {
    value.kind = ValueKind::U32;
    ok = ParseU32(entry.value, value.u32);
  } else if (entry.section == "i32") {
    value.kind = ValueKind::I32;
    ok = ParseI32(entry.value, value.i32);
  } else {
    value.kind = ValueKind::Double;
    ok = ParseDouble(entry.value, value.dbl);
  }
  if (!ok) {
    problem = "value '" + entry.value + "' is not a valid " + entry.section;
    return false;
  }
  // Replaces the whole value including its kind, so a later entry wins, and an [i32] entry can
  // turn a U32 default into an I32 attribute.
  into[attribute] = value;
  return true;
}

bool ApplySimulatorKey(const IniEntry& entry, SimSettings& settings, std::string& problem) {
  if (entry.key == "state_file") {
    settings.stateFile = entry.value;
    return true;
  }
  if (entry.key == "text_without_nul") {
    if (ParseBool(entry.value, settings.textWithoutNul)) return true;
    problem = "text_without_nul must be true or false";
    return false;
  }
  problem = "unknown key '" + entry.key + "' in [simulator]";
  return false;
}

bool ApplyFirmwareKey(const IniEntry& entry, SimSettings& settings, std::string& problem) {
  if (entry.key == "duration_ms") {
    if (ParseU32(entry.value, settings.updateDurationMs)) return true;
    problem = "duration_ms must be a number of milliseconds";
    return false;
  }
  if (entry.key == "result") {
    if (ParseI32(entry.value, settings.updateResult)) return true;
    problem = "result must be a signed 32-bit status";
    return false;
  }
  if (entry.key == "magic") {
    settings.payloadMagic = entry.value;
    return true;
  }
  if (entry.key == "hold_file") {
    settings.updateHoldFile = entry.value;
    return true;
  }
  if (entry.key == "after_reboot") {
    if (entry.value == "apply" || entry.value == "keep_old") {
      settings.afterReboot = entry.value == "apply" ? AfterReboot::Apply : AfterReboot::KeepOld;
      return true;
    }
    problem = "after_reboot must be apply or keep_old";
    return false;
  }
  problem = "unknown key '" + entry.key + "' in [firmware]";
  return false;
}

// The value is checked before the target, so an entry with both wrong reports the value. A
// repeated target replaces the earlier rule.
bool ApplyFaultKey(const IniEntry& entry, SimSettings& settings, std::string& problem) {
  FaultRule fault;
  if (!ParseFault(entry.value, fault)) {
    problem = "fault '" + entry.value + "' must be <status> or <status> @ <n>, n from 1";
    return false;
  }
  if (IsDriverFunction(entry.key)) {
    settings.functionFaults[entry.key] = fault;
    return true;
  }
  std::uint32_t attribute = 0;
  if (ParseU32(entry.key, attribute)) {
    settings.attributeFaults[attribute] = fault;
    return true;
  }
  problem = "fault target '" + entry.key + "' is neither a driver function nor an attribute";
  return false;
}

// Section names are matched exactly. Whenever this returns false, problem has been filled, which
// LoadConfigFile relies on for its error.
bool ApplyEntry(const IniEntry& entry, SimSettings& settings, std::string& problem) {
  if (IsValueSection(entry.section)) return ParseAttribute(entry, settings.attributes, problem);
  if (entry.section == "simulator") return ApplySimulatorKey(entry, settings, problem);
  if (entry.section == "firmware") return ApplyFirmwareKey(entry, settings, problem);
  if (entry.section == "faults") return ApplyFaultKey(entry, settings, problem);
  if (entry.section == "selftest") {
    if (entry.key == "result" && ParseI32(entry.value, settings.selfTestResult)) return true;
    problem = entry.key == "result" ? "result must be a signed 32-bit status"
                                    : "unknown key '" + entry.key + "' in [selftest]";
    return false;
  }
  problem = "unknown section [" + entry.section + "]";
  return false;
}

constexpr const char* kImageSection = "written_image";

bool ParseImageKey(const IniEntry& entry, SimState& state, std::string& problem) {
  WrittenImage& image = state.image ? *state.image : state.image.emplace();
  if (entry.key == "bytes") {
    long long bytes = 0;
    if (!ParseInteger(entry.value, 0, std::numeric_limits<long long>::max(), bytes)) {
      problem = "bytes must be a byte count";
      return false;
    }
    image.bytes = static_cast<std::uint64_t>(bytes);
  } else if (entry.key == "boot_id") {
    image.bootId = entry.value;
  } else if (entry.key == "version_before") {
    image.versionBefore = entry.value;
  } else if (entry.key == "version") {
    image.version = entry.value;
  } else {
    problem = "unknown key '" + entry.key + "' in [" + kImageSection + "]";
    return false;
  }
  return true;
}

}  // namespace

SimSettings DefaultSettings() {
  SimSettings s;
  AttributeMap& a = s.attributes;
  a[0x10000100] = Text("QX C-7200");       // model name
  a[0x10000200] = Text("QXC7200-004711");  // serial number
  a[0x10000300] = Text("C-7200 rev. B");   // hardware revision
  a[kFirmwareVersionAttribute] = Text("21.8.0f158");
  a[0x10006400] = Text("QX IO-16");        // expansion module
  a[0x10006500] = Text("3.2.1");           // its firmware
  a[0x20006600] = U32(16);                 // its channel count
  a[0x20000500] = U32(1);                  // controller kind
  a[0x20013100] = U32(47);                 // CPU temperature
  a[0x20044C00] = U32(1);                  // CPU temperature sensor status: good
  a[0x2001F400] = U32(1);                  // firmware files supported
  a[0x20051400] = U32(0);                  // controller state
  // Two storage records and their totals (sizes in KiB).
  a[0x2000CB00] = U32(2);
  a[0x1000CC00] = Text("/dev/mmcblk0");
  a[0x1000CD00] = Text("eMMC");
  a[0x1000CE00] = Text("QXE16G");
  a[0x1000CF00] = Text("System storage");
  a[0x2000D000] = U32(15269888);
  a[0x1000CC01] = Text("/dev/sda");
  a[0x1000CD01] = Text("SATA SSD");
  a[0x1000CE01] = Text("QXS64G");
  a[0x1000CF01] = Text("Data storage");
  a[0x2000D001] = U32(62514774);
  a[0x2000C800] = U32(77784662);  // total
  a[0x2000C900] = U32(31457280);  // used
  a[0x2000CA00] = U32(46327382);  // free
  return s;
}

bool IsDriverFunction(const std::string& name) {
  for (const char* known : kDriverFunctions) {
    if (name == known) return true;
  }
  return false;
}

// Entries take effect in file order, and those before a bad one stay applied when this returns
// false.
bool LoadConfigFile(const std::string& path, SimSettings& settings, SimError& error) {
  std::vector<IniEntry> entries;
  if (!ReadIniFile(path, entries, error)) return false;
  for (const IniEntry& entry : entries) {
    if (!ApplyEntry(entry, settings, error.problem)) {
      error.file = path;
      error.line = entry.line;
      return false;
    }
  }
  return true;
}

SimState SettledAfterReboot(SimState state, AfterReboot mode) {
  if (!state.image) return state;
  const WrittenImage& image = *state.image;
  if (mode == AfterReboot::KeepOld && image.versionBefore.empty()) {
    state.written.erase(kFirmwareVersionAttribute);  // back to what the configuration says
  } else if (mode == AfterReboot::KeepOld) {
    state.written[kFirmwareVersionAttribute] = Text(image.versionBefore.c_str());
  } else if (!image.version.empty()) {
    state.written[kFirmwareVersionAttribute] = Text(image.version.c_str());
  }
  state.image.reset();
  return state;
}

bool LoadStateFile(const std::string& path, SimState& state, SimError& error) {
  state = SimState{};
  std::ifstream probe(path);
  if (!probe) return true;  // nothing written yet
  probe.close();
  std::vector<IniEntry> entries;
  if (!ReadIniFile(path, entries, error)) return false;
  for (const IniEntry& entry : entries) {
    bool ok = false;
    if (entry.section == kImageSection) {
      ok = ParseImageKey(entry, state, error.problem);
    } else if (IsValueSection(entry.section)) {
      ok = ParseAttribute(entry, state.written, error.problem);
    } else {
      error.problem = "unknown section [" + entry.section + "] in a state file";
    }
    if (!ok) {
      error.file = path;
      error.line = entry.line;
      return false;
    }
  }
  return true;
}

bool SaveStateFile(const std::string& path, const SimState& state) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "; attribute writes kept by the simulated controller\n";
    const char* sections[] = {"text", "u32", "i32", "double"};
    const ValueKind kinds[] = {ValueKind::Text, ValueKind::U32, ValueKind::I32, ValueKind::Double};
    for (int k = 0; k < 4; ++k) {
      out << "[" << sections[k] << "]\n";
      for (const auto& [attribute, value] : state.written) {
        if (value.kind != kinds[k]) continue;
        char key[16];
        std::snprintf(key, sizeof key, "0x%08X", attribute);
        out << key << " = ";
        switch (value.kind) {
          case ValueKind::Text:
            out << QuoteIniValue(value.text);
            break;
          case ValueKind::U32:
            out << value.u32;
            break;
          case ValueKind::I32:
            out << value.i32;
            break;
          case ValueKind::Double: {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", value.dbl);
            out << number;
            break;
          }
        }
        out << "\n";
      }
    }
    if (state.image) {
      const WrittenImage& image = *state.image;
      out << "; the last firmware image, until a reboot settles it\n[" << kImageSection << "]\n"
          << "bytes = " << image.bytes << "\n"
          << "boot_id = " << QuoteIniValue(image.bootId) << "\n"
          << "version_before = " << QuoteIniValue(image.versionBefore) << "\n"
          << "version = " << QuoteIniValue(image.version) << "\n";
    }
    out.flush();
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace qxsim
