// Compact JSON written in place into a status record's buffer.
//
// Positions point at a closing bracket; each call returns the new insertion
// point or null. A null position makes every call return null, so a chain of
// calls stops at its first failure.
#pragma once

#include <cstdint>

namespace qxjson {

// Returns pos moved into an enlarged buffer, or null when it cannot grow.
using GrowFn = char* (*)(char* pos, void* arg);

char* AddStringMember(char* pos, const char* key, const char* value);
char* AddIntMember(char* pos, const char* key, std::int32_t value);
char* AddUIntMember(char* pos, const char* key, std::uint32_t value);
// Writes "key":{} and returns the new object's closing brace.
char* AddObjectMember(char* pos, const char* key);

char* AddStringMember(char* pos, const char* key, const char* value, GrowFn grow, void* arg);
char* AddIntMember(char* pos, const char* key, std::int32_t value, GrowFn grow, void* arg);
char* AddUIntMember(char* pos, const char* key, std::uint32_t value, GrowFn grow, void* arg);
char* AddObjectMember(char* pos, const char* key, GrowFn grow, void* arg);

// The position just after a nested object's closing brace.
char* StepOut(char* pos);

// Grow callback for a StatusRecord* arg: doubles its buffer, same offset.
char* GrowRecord(char* pos, void* record);

}  // namespace qxjson

using qxjson::AddIntMember;
using qxjson::AddObjectMember;
using qxjson::AddStringMember;
using qxjson::AddUIntMember;
using qxjson::GrowFn;
using qxjson::GrowRecord;
using qxjson::StepOut;
