// Mounts of this process's own: a private mount namespace, and in it files of
// the test's over the system's (the kernel's boot id, for a simulated reboot).
// Each returns "" when done, otherwise why not; mounting needs root.
#pragma once

#include <string>

namespace qxtest {

// Nothing mounted afterwards reaches the rest of the machine.
std::string EnterPrivateMountNamespace();

// In a new private namespace, /etc becomes an overlay whose changes live in a
// tmpfs mounted at `scratch`: the test writes /etc freely, the real one never changes.
std::string EnterNamespaceWithOwnEtc(const std::string& scratch);

// The kernel's boot id reads as `file` says; a test "reboots" by changing the file.
constexpr const char* kBootIdPath = "/proc/sys/kernel/random/boot_id";
std::string BindBootId(const std::string& file);

}  // namespace qxtest
