#include "tests/firmware/update/UpdateTestSupport.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <thread>

#include "hostapi/HostTypes.h"
#include "includes/hostkit/HResultException.h"
#include "simulations/syslatch/SysLatch.h"

namespace updatetest {

namespace {

// Serves as both user and group id. SetUp gives the latch folder to this group and DropPrivileges
// moves into it, so both must use the same value.
constexpr uid_t kUnprivilegedId = 65534;

// Reads errno, so it belongs directly after the call that failed.
std::string Failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A HResultException whose code is one of the refusals a begin gives while
// the previous update still holds its token or lock.
bool IsBusyRefusal(const hostkit::HResultException& e) { return e.Code() == E_FAIL || e.Code() == QX_E_FW_WRONG_STATE; }

}  // namespace

// Returned as fields, not bytes, so that a test can alter one before ControllerImage builds the
// file.
fwtest::FwImageFields ControllerImageFields() {
  fwtest::FwImageFields fields;
  fields.supportedModelList = kControllerModel;
  fields.packageVersion = kNewerVersion;
  fields.sections = {fwtest::FwSection{"EmbeddedController", std::nullopt, kPayload}};
  return fields;
}

std::string ControllerImage(const fwtest::FwImageFields& fields) { return fwtest::BuildFwImage(fields).bytes; }

UpdateStatus StatusOf(hostkit::Item& item) {
  UpdateStatus status;
  std::uint32_t state = 0;
  item.GetFirmwareUpdateStatus(state, status.progress, status.text);
  // The item reports the state unsigned; the cast turns 0xFFFFFFFE into the -2 that
  // AwaitFinalState compares with.
  status.state = static_cast<std::int32_t>(state);
  return status;
}

UpdateStatus AwaitFinalState(hostkit::Item& item) {
  for (;;) {
    UpdateStatus status = StatusOf(item);
    // Only -2 counts as still running. Any other state ends the wait, failures included.
    if (status.state != -2) return status;
    std::this_thread::yield();
  }
}

std::string BeginAfterUpdate(hostkit::Item& item) {
  for (;;) {
    try {
      return item.BeginFirmwareUpdate(false, 2, "", 0, nullptr);
    } catch (const hostkit::HResultException& e) {
      // Just the two busy codes are retried; another error would otherwise keep this loop spinning
      // forever.
      if (!IsBusyRefusal(e)) throw;
    }
    std::this_thread::yield();
  }
}

std::string ActionLockHolder() {
  char holder[300] = {};
  const int n = SysLatchCurrentHolder(holder, sizeof holder);
  // A negative result is an errno value, and -ENOENT means no holder. Otherwise n is the length of
  // the name.
  if (n < 0) return n == -ENOENT ? "" : "query failed: " + std::to_string(n);
  return std::string(holder, static_cast<std::size_t>(n));
}

std::string RunInChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return Failed("pipe");
  const pid_t child = fork();
  if (child < 0) return Failed("fork");
  if (child == 0) {
    close(fds[0]);
    std::string result;
    // An exception must not leave this block: it would unwind into the child's copy of the test
    // runner, which would then carry on as a second run.
    try {
      result = body();
    } catch (const std::exception& e) {
      result = std::string("exception: ") + e.what();
    } catch (...) {
      result = "exception";
    }
    const char* at = result.data();
    std::size_t left = result.size();
    while (left > 0) {
      const ssize_t n = write(fds[1], at, left);
      if (n <= 0) break;
      at += n;
      left -= static_cast<std::size_t>(n);
    }
    // No atexit handlers or static destructors of the parent's copy.
    _exit(0);
  }
  // The parent's write end has to go first, or read would never see end of file after the child
  // exits.
  close(fds[1]);
  std::string output;
  char buffer[256];
  // Drains the pipe before waiting for the child. In the other order, a result larger than the
  // pipe's capacity would block both processes.
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The note is appended even to an empty result, so a crashed child can't pass for success.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output += " [child ended abnormally]";
  return output;
}

std::string DropPrivileges() {
  // The group goes first, because after the user id is given up the process may no longer change
  // its group. Setting real, effective and saved ids leaves none to switch back to.
  if (setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0) return Failed("setresgid");
  if (setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0) return Failed("setresuid");
  return geteuid() == kUnprivilegedId ? "" : "still privileged";
}

std::string EnterNamespaceWithMarker(const std::string& scratch) {
  if (unshare(CLONE_NEWNS) != 0) return "skip: " + Failed("unshare(CLONE_NEWNS)");
  // Without this, mounts made below could propagate to the machine's own namespace.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Failed("making / private");
  // The overlay's upper folder must not itself live on an overlay; a tmpfs of
  // this namespace never does and disappears with it.
  if (mount("tmpfs", scratch.c_str(), "tmpfs", 0, "mode=0755") != 0) return Failed("tmpfs for the overlay");
  // An overlay needs its upper and work folders on one filesystem, hence both sit on the tmpfs.
  const std::string upper = scratch + "/upper";
  const std::string work = scratch + "/work";
  if (mkdir(upper.c_str(), 0755) != 0 || mkdir(work.c_str(), 0755) != 0) return Failed("overlay folders");
  const std::string options = "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
  if (mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) {
    struct stat info {};
    // The fallback covers only /etc/qxonic, which must already exist as a mount point; creating it
    // here would write to the real /etc.
    if (stat("/etc/qxonic", &info) != 0 || !S_ISDIR(info.st_mode)) {
      return "skip: neither an overlay on /etc nor an existing /etc/qxonic to cover (" + Failed("overlay") + ")";
    }
    if (mount("tmpfs", "/etc/qxonic", "tmpfs", 0, "mode=0755") != 0) return Failed("tmpfs on /etc/qxonic");
  }
  if (mkdir("/etc/qxonic", 0755) != 0 && errno != EEXIST) return Failed("mkdir /etc/qxonic");
  if (mkdir("/etc/qxonic/share", 0755) != 0 && errno != EEXIST) return Failed("mkdir /etc/qxonic/share");
  // The temporary stream creates an empty file and closes it at the end of the statement, before
  // the next line opens it.
  std::ofstream("/etc/qxonic/share/config.cdf") << "";
  return std::ifstream("/etc/qxonic/share/config.cdf").is_open() ? "" : "marker file not created";
}

void UpdateTest::SetUp() {
  DeviceTest::SetUp();
  // Group-writable for the group a child that dropped its privileges has, as a
  // test machine's boot makes the folder for the lock's group: that child can
  // take the lock too, nobody else can write the folder, and the sticky bit
  // keeps each from removing the others' files.
  if (chown(latchFolder_.path().c_str(), 0, kUnprivilegedId) != 0) {
    // Not root: no child drops privileges either.
  }
  chmod(latchFolder_.path().c_str(), 03770);
  setenv("SYSLATCH_DIR", latchFolder_.path().c_str(), 1);
}

void UpdateTest::TearDown() {
  // The base class is torn down while SYSLATCH_DIR still names the test's folder.
  DeviceTest::TearDown();
  unsetenv("SYSLATCH_DIR");
}

hostkit::Item& UpdateTest::PublishedItem() {
  hostkit::Item& item = CreateItem();
  item.UpdateProperties();
  return item;
}

std::string UpdateTest::Begin(hostkit::Item& item, FakeFirmwareImage& image) {
  return item.BeginFirmwareUpdate(false, 1, ".bin", 0, image.unknown());
}

}  // namespace updatetest
