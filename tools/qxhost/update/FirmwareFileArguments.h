// The "[ITEM] FILE" arguments of the firmware commands: one positional list of
// one or two words, since an optional word before a required one is ambiguous.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace qxhost {

struct FirmwareFileArguments {
  std::vector<std::string> words;

  void Configure(CLI::App& command) {
    command.add_option("FILE", words, "[ITEM] FILE: the item (default: the only item) and the firmware file")
        ->expected(1, 2)
        ->required();
  }
  std::string Item() const { return words.size() == 2 ? words.front() : std::string(); }
  std::string File() const { return words.empty() ? std::string() : words.back(); }
};

}  // namespace qxhost
