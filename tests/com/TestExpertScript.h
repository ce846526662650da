// Shared between the test expert library and the tests that load it: what the
// expert answers, what it raises, and the log of what it was asked.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace comtest {

enum class RaiseKind { kHResult, kInt, kBadAlloc, kStatus, kStdException, kForeign };

struct Raise {
  RaiseKind kind;
  std::int32_t value;
};

struct TestExpertScript {
  // Operation names in call order, e.g. "SelfTest 5" (the mode is part of the name).
  std::vector<std::string> calls;
  // Raised at the start of the operation whose logged name matches.
  std::map<std::string, Raise> raises;
  std::vector<std::string> items;
  std::vector<std::uint32_t> publishedTags;
  std::string selfTestText = "passed";
  std::string translatedText = "translated";
  std::string token = "{TOKEN}";
  bool skipUpdate = false;
  // References the firmware image had while the expert held it (as seen by AddRef/Release).
  std::uint32_t imageRefsDuringCall = 0;
  int constructed = 0;
  int destroyed = 0;
  // Incremented by the object's last Release, so tests can see the destruction.
  int objectsDestroyed = 0;
};

}  // namespace comtest

using TestScriptFn = comtest::TestExpertScript* (*)();
inline constexpr const char kTestCreateName[] = "createQxTestExpert";
inline constexpr const char kTestScriptName[] = "qxtestScript";
