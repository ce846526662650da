// A count given on the command line: digits only, no sign, no more than `most`.
// CLI11 alone lets "-1" wrap around and a number too large for the type pass.
#pragma once

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

namespace qxhost {

CLI::Validator WholeNumberUpTo(std::uint64_t most);

}  // namespace qxhost
