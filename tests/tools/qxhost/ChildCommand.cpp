/*
 * Builds the arrays for execve in two stages: strings it owns first, then null-terminated lists of
 * pointers into them.
 */
#include "tests/tools/qxhost/ChildCommand.h"

extern char** environ;

namespace qxhosttest {

namespace {

// NAME of NAME=VALUE.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

ChildCommand::ChildCommand(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = NameOf(text) == "QXSIM_CONFIG" || NameOf(text) == "QXSIM_STATE";
    // An inherited entry gives way to a given one of the same name, so PATH=/x in env drops the
    // inherited PATH instead of leaving two.
    for (const std::string& own : env) replaced = replaced || NameOf(own) == NameOf(text);
    if (!replaced) environment_.push_back(text);
  }
  environment_.insert(environment_.end(), env.begin(), env.end());
  argv_.push_back(program);
  argv_.insert(argv_.end(), args.begin(), args.end());
  // Pointers are taken only once the string vectors are complete, since growing them later could
  // move the strings.
  for (std::string& a : argv_) argp_.push_back(a.data());
  argp_.push_back(nullptr);
  for (std::string& e : environment_) envp_.push_back(e.data());
  envp_.push_back(nullptr);
}

}  // namespace qxhosttest
