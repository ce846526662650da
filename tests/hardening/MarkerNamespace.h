// Makes the configuration marker file exist for this process only: a private
// mount namespace with an overlay on /etc. Without it (no privileges, no
// overlay support) updates run without the action lock.
#pragma once

#include <string>

namespace hardening {

// "" when the marker now exists; otherwise why not.
std::string EnterNamespaceWithMarker(const std::string& scratch);

}  // namespace hardening
