/*
 * Builds the state folders a packaged qxhost would find, below a test's own root, and runs
 * programs over them as root or as a second user. The constructor also creates a hold file that
 * keeps firmware writes from ending. Start and StartProgram launch a tool, End waits for it, and
 * RunAs joins the two. To catch an update in mid-write, start it, call AwaitWriting, and later
 * LetTheWriteEnd before End.
 */
#include "tests/tools/qxhost/UserSetting.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/hardening/MarkerNamespace.h"

namespace qxhosttest {

namespace {

// "d PATH MODE USER GROUP" lines of the package's tmpfiles entries, made below `root`
// (the action lock's folder at `latch`) with the test's group.
void MakePackagedFolders(const std::string& root, const std::string& latch) {
  std::ifstream entries(QX_TMPFILES_CONF);
  ASSERT_TRUE(entries.is_open()) << QX_TMPFILES_CONF;
  for (std::string line; std::getline(entries, line);) {
    std::istringstream fields(line);
    std::string type, path, mode;
    fields >> type >> path >> mode;
    if (type != "d") continue;
    // For instance /run/qxhost lands below the root as its own /run/qxhost, while /run/syslatch
    // goes to the folder that SYSLATCH_DIR names to the programs.
    const std::string where = path == "/run/syslatch" ? latch : root + path;
    std::filesystem::create_directories(where);
    ASSERT_EQ(::chown(where.c_str(), 0, kLockGroup), 0) << where;
    // The mode is octal text, so "0770" gives 504. It is set after creation and chown because the
    // umask cuts down the first and chown can clear set-id bits.
    ASSERT_EQ(::chmod(where.c_str(), static_cast<mode_t>(std::stoul(mode, nullptr, 8))), 0) << where;
  }
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

bool UserSetting::Possible(std::string& why) {
  if (::geteuid() != 0) {
    why = "becoming a second user and mounting need an effective user id of 0";
    return false;
  }
  if (std::system("unshare -m true >/dev/null 2>&1") != 0) {
    why = "no private mount namespace here";
    return false;
  }
  return true;
}

UserSetting::UserSetting() {
  HoldTheWrite();
  host_.Configure("[firmware]\nduration_ms = 0\nhold_file = " + host_.Path("hold") + "\n");
  file_ = host_.PackFirmwareFile();
  tools_ = host_.ToolsForAnotherUser();
  std::filesystem::create_directories(host_.Path("ns"));
  std::filesystem::create_directories(host_.StateRoot() + "/run");
  std::filesystem::create_directories(host_.StateRoot() + "/var/lib");
  // Set outright, whatever the umask was, so that the second user can pass through to the folders
  // below.
  for (const char* folder : {"", "/run", "/var", "/var/lib"}) ::chmod((host_.StateRoot() + folder).c_str(), 0755);
  MakePackagedFolders(host_.StateRoot(), Latch());
}

void UserSetting::HoldTheWrite() const { std::ofstream(host_.Path("hold")) << "held\n"; }
void UserSetting::LetTheWriteEnd() const { std::filesystem::remove(host_.Path("hold")); }

std::unique_ptr<LiveTool> UserSetting::StartProgram(const Who& who, const std::string& program,
                                                    const std::vector<std::string>& args) {
  const std::string scratch = host_.Path("ns");
  const std::vector<std::string> env = {"LD_LIBRARY_PATH=" + tools_.loaderPath,
                                        "QXSIM_CONFIG=" + host_.Path("sim.ini"),
                                        "SYSLATCH_DIR=" + Latch(),
                                        "QXHOST_ROOT=" + host_.StateRoot(),
                                        "DBUS_SYSTEM_BUS_ADDRESS=" + host_.NoBus()};
  // A number per run keeps apart the error output of tools that run at the same time.
  const std::string err = host_.Path("run" + std::to_string(++runs_) + ".err");
  const Who as = who;
  // Entering the namespace, clearing the supplementary groups and changing the group ids need
  // privileges that setresuid gives up, so it comes last. Without setgroups an outsider could keep
  // a group of root's.
  return std::make_unique<LiveTool>(program, args, env, err, [scratch, as] {
    ::umask(as.umask);
    return hardening::EnterNamespaceWithMarker(scratch).empty() && ::setgroups(0, nullptr) == 0 &&
           ::setresgid(as.gid, as.gid, as.gid) == 0 && ::setresuid(as.uid, as.uid, as.uid) == 0;
  });
}

std::unique_ptr<LiveTool> UserSetting::Start(const Who& who, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--plugin", tools_.plugin};
  all.insert(all.end(), args.begin(), args.end());
  return StartProgram(who, tools_.qxhost, all);
}

LiveEnd UserSetting::End(LiveTool& tool, std::chrono::seconds limit) {
  std::optional<LiveEnd> end = tool.Wait(limit);
  EXPECT_TRUE(end.has_value()) << "it did not end within " << limit.count() << " s";
  if (!end) return LiveEnd{};
  EXPECT_NE(end->code, 125) << "no private mount namespace with the marker file";
  return *end;
}

LiveEnd UserSetting::RunAs(const Who& who, const std::vector<std::string>& args) {
  const std::unique_ptr<LiveTool> tool = Start(who, args);
  return End(*tool);
}

bool UserSetting::AwaitWriting() const {
  const std::string lock = host_.StateRoot() + "/run/qxhost/update.lock";
  // Only sure to be seen while the hold file exists: with a duration of 0, a write let go may be
  // over between two looks at the lock.
  const bool writing = WaitUntil([&] { return Contains(ReadFile(lock), "\"state\":-2"); }, std::chrono::seconds(15));
  EXPECT_TRUE(writing) << "no write began";
  return writing;
}

}  // namespace qxhosttest
