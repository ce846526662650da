/*
 * Builds a CLI11 validator that accepts an option's text only as a whole decimal number within a
 * limit.
 */
#include "tools/qxhost/commands/WholeNumberOption.h"

#include <charconv>

namespace qxhost {

CLI::Validator WholeNumberUpTo(std::uint64_t most) {
  return CLI::Validator(
      [most](std::string& text) -> std::string {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // With a limit of 9, "9" passes; "10", "-1" and "9x" do not.
        if (!text.empty() && error == std::errc() && stop == end && value <= most) return "";
        return "\"" + text + "\" is not a whole number from 0 to " + std::to_string(most);
      },
      "N");
}

}  // namespace qxhost
