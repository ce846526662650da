/*
 * Loads the machine's trusted public keys and finds them by id. Load checks the parent folder,
 * then the key folder inside it, lists the key files and parses each one; the constructor then
 * merges duplicates and refuses clashing ids. A missing folder gives an empty set, while a single
 * bad key file refuses the whole load instead of being skipped.
 */
#include "tools/signature/TrustedKeys.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "tools/common/UniqueFd.h"
#include "tools/signature/RootOnlyFiles.h"
#include "tools/signature/SignatureFormatError.h"
#include "tools/signature/TrustedKeysRefused.h"

namespace qxsignature {
namespace {

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names "*.pub" would match in a shell: hidden files are left out.
bool IsKeyFileName(std::string_view name) {
  constexpr std::string_view kSuffix = ".pub";
  // The size test leaves out a file named just ".pub".
  return name.size() > kSuffix.size() && name.front() != '.' &&
         name.substr(name.size() - kSuffix.size()) == kSuffix;
}

std::vector<std::string> KeyFileNames(int folder, const std::string& shown) {
  // closedir also closes the descriptor it was given, so the listing gets a duplicate and the
  // caller can go on opening files through folder.
  qxtools::UniqueFd listing(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  std::unique_ptr<DIR, CloseDir> dir(listing ? ::fdopendir(listing.get()) : nullptr);
  if (!dir) throw TrustedKeysRefused(shown + " cannot be listed: " + std::strerror(errno));
  // Only after fdopendir succeeded: had it failed, listing would still have to close the
  // duplicate. Without the release it would be closed twice.
  listing.release();  // the listing owns it now
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // is cleared before every call.
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (IsKeyFileName(entry->d_name)) {
      // Raises at the 257th key file; other names in the folder do not count.
      if (names.size() == kMaxTrustedKeyFiles)
        throw TrustedKeysRefused(shown + " holds more than " + std::to_string(kMaxTrustedKeyFiles) + " key files");
      names.emplace_back(entry->d_name);
    }
    errno = 0;
  }
  if (errno != 0) throw TrustedKeysRefused(shown + " cannot be listed: " + std::strerror(errno));
  // readdir promises no order; sorting makes the load order, and which bad file is reported first,
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TrustedKeys::TrustedKeys(std::vector<PublicKey> keys) {
  for (const PublicKey& key : keys) {
    // Searches the keys accepted so far, so each id is in keys_ at most once and Find has a single
    // answer.
    const PublicKey* known = Find(key.id);
    if (known == nullptr) {
      keys_.push_back(key);
    } else if (known->key != key.key) {
      throw TrustedKeysRefused("two different trusted keys have the id " + KeyIdText(key.id));
    }
  }
}

TrustedKeys TrustedKeys::Load() {
  const std::string path = kTrustedKeysFolder;
  // Gives "/etc/qxhost", and name below becomes "trusted-keys.d".
  const std::string parentPath = path.substr(0, path.rfind('/'));
  // Whoever may rename entries in the parent could put another folder here.
  const qxtools::UniqueFd parent = OpenRootOnlyFolder(AT_FDCWD, parentPath.c_str(), parentPath);
  if (!parent) return TrustedKeys();
  const std::string name = path.substr(parentPath.size() + 1);
  // Opened relative to the checked parent, not by the full path, so the parent cannot be exchanged
  // between the two steps.
  const qxtools::UniqueFd folder = OpenRootOnlyFolder(parent.get(), name.c_str(), path);
  if (!folder) return TrustedKeys();

  std::vector<PublicKey> keys;
  for (const std::string& file : KeyFileNames(folder.get(), path)) {
    const std::string shown = path + "/" + file;
    const std::string text = ReadRootOnlyFile(folder.get(), file.c_str(), shown, kMaxPublicKeyFile);
    try {
      keys.push_back(ParsePublicKey(text));
    } catch (const SignatureFormatError& error) {
      throw TrustedKeysRefused(shown + " is not a public key: " + error.what());
    }
  }
  return TrustedKeys(std::move(keys));
}

const PublicKey* TrustedKeys::Find(const KeyId& id) const {
  const auto found = std::find_if(keys_.begin(), keys_.end(), [&id](const PublicKey& key) { return key.id == id; });
  // The pointer leads into keys_ and is valid only as long as this object lives and is not
  // assigned to.
  return found == keys_.end() ? nullptr : &*found;
}

}  // namespace qxsignature
