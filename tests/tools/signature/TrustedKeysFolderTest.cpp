// The trusted keys as the administrator installs them under /etc/qxhost, in a
// private mount namespace of a child per case: only root's files that nobody
// else can change are used, and a refusal names the file and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "tests/support/PrivateMounts.h"
#include "tests/support/TempDir.h"
#include "tests/tools/signature/MinisignKey.h"
#include "tools/signature/PublicKey.h"
#include "tools/signature/TrustedKeys.h"
#include "tools/signature/TrustedKeysRefused.h"

namespace {

namespace fs = std::filesystem;

const std::string kFolder = qxsignature::kTrustedKeysFolder;
const std::string kParent = fs::path(kFolder).parent_path().string();

// Throws for a failed set-up step. In the child this ends as a "set-up failed: " result, which
// matches no expected text, so a broken set-up cannot pass for a refusal.
void Check(bool done, const std::string& what) {
  if (!done) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The helper returns an empty string on success and otherwise the error. The removal must come
// after it: before the namespace is entered, kParent would still be the machine's real folder.
// Afterwards each case starts with no /etc/qxhost, whatever the machine has installed.
void EnterNamespaceWithOwnEtc(const std::string& scratch) {
  const std::string entered = qxtest::EnterNamespaceWithOwnEtc(scratch);
  if (!entered.empty()) throw std::runtime_error(entered);
  fs::remove_all(kParent);
}

void MakeFolder(const std::string& path, mode_t mode = 0755) {
  // mkdir's mode is reduced by the umask, for example 0777 to 0755 under umask 022, so chmod sets
  // the exact bits that the refusal messages quote.
  Check(::mkdir(path.c_str(), mode) == 0 && ::chmod(path.c_str(), mode) == 0, "mkdir " + path);
}

void MakeKeyFolder() {
  MakeFolder(kParent);
  MakeFolder(kFolder);
}

// The mode is set after the text is written, so neither the umask nor the way the file was created
// shows in it.
void WriteKey(const std::string& name, const std::string& text, mode_t mode = 0644) {
  const std::string path = kFolder + "/" + name;
  qxtest::WriteFile(path, text);
  Check(::chmod(path.c_str(), mode) == 0, "chmod " + path);
}

// Id 1000 merely stands for "not root". It needs no account on the machine, since chown takes the
// bare number.
void Chown(const std::string& path) { Check(::chown(path.c_str(), 1000, 1000) == 0, "chown " + path); }

// What Load() gave in the child: "keys ID ID..." or "refused MESSAGE".
std::string LoadInChild(const std::string& scratch, const std::function<void()>& setUp) {
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  // Entering a mount namespace changes the calling process for good, so each case does it in a
  // child and the test process keeps its own view of /etc.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string result;
    try {
      EnterNamespaceWithOwnEtc(scratch);
      setUp();
      // The inner try covers Load() alone, so "refused" can only come from the loader. Whatever
      // else goes wrong reaches the outer catch and is reported as a set-up failure.
      try {
        const qxsignature::TrustedKeys keys = qxsignature::TrustedKeys::Load();
        result = "keys " + std::to_string(keys.size());
      } catch (const qxsignature::TrustedKeysRefused& refused) {
        result = std::string("refused ") + refused.what();
      }
    } catch (const std::exception& error) {
      result = std::string("set-up failed: ") + error.what();
    }
    // The pipe is the child's only way to report. It then leaves by _exit, which runs no exit
    // handlers and does not flush stdio buffers copied from the parent, so no test output appears
    // twice.
    const bool written = ::write(out[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(out[1]);
  std::string result;
  char buffer[512];
  // read returns 0 only when no write end is left open, which is why the parent closes its own
  // copy before this loop. A child that dies early leaves an empty result, and that matches no
  // expected text.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return result;
}

class TrustedKeysFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting and changing owners need an effective user id of 0";
    // Being root is not enough where a container forbids new mount namespaces, so this tries one
    // on a harmless command. A skip here keeps the test body from running.
    if (std::system("unshare -m true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no private mount namespace here";
  }

  qxtest::TempDir scratch_{"qx-trusted-keys"};
  signaturetest::MinisignKey first_;
  signaturetest::MinisignKey second_;
};

TEST_F(TrustedKeysFolder, RootsKeyFilesAreLoadedAndNothingElse) {
  const std::string first = first_.publicKeyText();
  const std::string second = second_.publicKeyText();
  // Missing folders mean zero keys and not an error. Among other files, only the two visible names
  // ending in .pub count. The other three hold text that is no key, so reading one of them as a
  // key could not give "keys 2". Mode 0400 shows that fewer rights than 0644 are fine.
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string expected;
  } const cases[] = {
      {"no /etc/qxhost", [] {}, "keys 0"},
      {"no key folder", [] { MakeFolder(kParent); }, "keys 0"},
      {"an empty key folder", [] { MakeKeyFolder(); }, "keys 0"},
      {"two keys among other files",
       [&] {
         MakeKeyFolder();
         WriteKey("first.pub", first);
         WriteKey("second.pub", second, 0400);
         WriteKey("README", "not a key");
         WriteKey(".hidden.pub", "not a key");
         WriteKey("first.pub.orig", "not a key");
       },
       "keys 2"},
      {"one key installed twice",
       [&] {
         MakeKeyFolder();
         WriteKey("first.pub", first);
         WriteKey("copy.pub", first);
       },
       "keys 1"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LoadInChild(scratch_.Path(""), row.setUp), row.expected);
  }
}

TEST_F(TrustedKeysFolder, AKeyOthersCouldChangeIsRefusedNamingTheFileAndWhy) {
  const std::string key = first_.publicKeyText();
  const std::string file = kFolder + "/first.pub";
  // Each row breaks one rule and keeps the others, so the message shows which check spoke. The
  // FIFO and the folder named first.pub have modes that would pass the write check, and "real"
  // lacks the .pub ending, so the link to it is the only key file. The sticky bit in 01777 does
  // not excuse a writable parent. The overlong file is a valid key followed by 4096 empty lines,
  // which the parser alone would accept, so the size limit has to stop it.
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string expected;
  } const cases[] = {
      {"a key file owned by another user",
       [&] { MakeKeyFolder(), WriteKey("first.pub", key), Chown(file); },
       file + " is owned by user id 1000, not by root"},
      {"a key file the group may write",
       [&] { MakeKeyFolder(), WriteKey("first.pub", key, 0664); },
       file + " can be written by group or others (mode 0664)"},
      {"a key file others may write",
       [&] { MakeKeyFolder(), WriteKey("first.pub", key, 0646); },
       file + " can be written by group or others (mode 0646)"},
      {"a key folder owned by another user",
       [&] { MakeKeyFolder(), WriteKey("first.pub", key), Chown(kFolder); },
       kFolder + " is owned by user id 1000, not by root"},
      {"a key folder others may write",
       [&] { MakeFolder(kParent), MakeFolder(kFolder, 0777), WriteKey("first.pub", key); },
       kFolder + " can be written by group or others (mode 0777)"},
      {"a parent others may write",
       [&] { MakeFolder(kParent, 01777), MakeFolder(kFolder), WriteKey("first.pub", key); },
       kParent + " can be written by group or others (mode 1777)"},
      {"a key folder that is a symbolic link",
       [&] {
         // The relative target is resolved beside the link, so it leads to a proper folder owned
         // by root. The link is refused all the same.
         MakeFolder(kParent), MakeFolder(kParent + "/elsewhere"), fs::create_directory_symlink("elsewhere", kFolder);
       },
       kFolder + " is not a folder"},
      {"a key file that is a symbolic link",
       [&] { MakeKeyFolder(), WriteKey("real", key), fs::create_symlink("real", file); },
       file + " is a symbolic link"},
      {"a key file that is a FIFO",
       [&] { MakeKeyFolder(), Check(::mkfifo(file.c_str(), 0644) == 0, "mkfifo"); },
       file + " is not a regular file"},
      {"a key file that is a folder", [&] { MakeKeyFolder(), MakeFolder(file); }, file + " is not a regular file"},
      {"a key file too long", [&] { MakeKeyFolder(), WriteKey("first.pub", key + std::string(4096, '\n')); },
       file + " holds more than 4096 bytes"},
      {"a file that is not a key",
       [&] { MakeKeyFolder(), WriteKey("first.pub", "untrusted comment: x\nnot base64\n"); },
       file + " is not a public key: the key line is not the base64 of 42 bytes"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The whole message is compared, so the path, the cause and the octal mode are all fixed by
    // this test.
    EXPECT_EQ(LoadInChild(scratch_.Path(""), row.setUp), "refused " + row.expected);
  }
}

}  // namespace
