// The firmware-image object qxhost hands the plug-in: the file's bytes, mapped
// read-only, alive for as long as anyone holds a reference.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "includes/hostkit/ComPtr.h"
#include "tests/support/TempDir.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/session/FirmwareImageObject.h"
#include "tools/qxhost/update/FirmwareFileName.h"

namespace {

using qxhost::HostFailure;
using qxhost::OpenFirmwareImage;

// Small files are written to a folder of the test's own, opened through OpenFirmwareImage and read
// back through the returned interface, to check the content, the protection and lifetime of the
// mapping, and the error for a path that cannot be opened. A separate table test needs no files
// and checks how a path's extension is taken and matched against a pattern.
class FirmwareImageObjectTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& content) { return folder_.Write(name, content); }

  // Has to stay above dir_, which is initialised from it: members are built in the order of their
  // declaration.
  const qxtest::TempDir folder_{"qxhost-image"};
  const std::filesystem::path dir_ = folder_.path();
};

// The permissions of the mapping holding `address`, as /proc/self/maps lists them.
std::string MappingPermissions(const void* address) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (std::string line; std::getline(maps, line);) {
    unsigned long long from = 0, to = 0;
    char perms[5] = {};
    // The range is half-open, so an address equal to its end belongs to another mapping. perms
    // takes four characters such as r--p and the NUL.
    if (std::sscanf(line.c_str(), "%llx-%llx %4s", &from, &to, perms) == 3 && at >= from && at < to) return perms;
  }
  return "";
}

TEST_F(FirmwareImageObjectTest, GivesTheFilesBytesFromAReadOnlyMapping) {
  // 10 + 2 + 1 + 7 = 20; the length is given so that the NUL does not end the text.
  const std::string content("FileCRC::1\r\n\0payload", 20);
  const ComPtr<ItqSysFirmwareImage> image = OpenFirmwareImage(Write("fw.bin", content));
  ULONG count = 0;
  const std::uint8_t* bytes = nullptr;
  ASSERT_EQ(image->GetByteCount(&count), S_OK);
  ASSERT_EQ(image->GetBytes(&bytes), S_OK);
  ASSERT_EQ(count, content.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), count), content);
  // The fourth character tells private from shared and is left open.
  EXPECT_EQ(MappingPermissions(bytes).substr(0, 3), "r--");

  EXPECT_EQ(image->GetByteCount(nullptr), E_POINTER);
  EXPECT_EQ(image->GetBytes(nullptr), E_POINTER);
}

TEST_F(FirmwareImageObjectTest, TheBytesStayValidWhileAReferenceIsHeldAfterTheFileIsGone) {
  const std::string path = Write("fw.bin", "FileCRC::42\r\n");
  ComPtr<ItqSysFirmwareImage> image = OpenFirmwareImage(path);
  ComPtr<IUnknown> keeper;
  ASSERT_EQ(image.As(keeper), S_OK);  // as the plug-in's update thread holds it
  // From here keeper alone holds the object. A mapping outlives the name of its file, so removing
  // the file must not matter either.
  image.reset();
  std::filesystem::remove(path);

  ComPtr<ItqSysFirmwareImage> again;
  ASSERT_EQ(keeper.As(again), S_OK);
  const std::uint8_t* bytes = nullptr;
  ASSERT_EQ(again->GetBytes(&bytes), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 13), "FileCRC::42\r\n");
}

TEST_F(FirmwareImageObjectTest, AnEmptyFileIsAnImageOfNoBytes) {
  const ComPtr<ItqSysFirmwareImage> image = OpenFirmwareImage(Write("empty.bin", ""));
  ULONG count = 1;
  // Both outputs start with values other than the expected ones, so a call that returned S_OK
  // without setting them would be noticed.
  const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(&count);
  EXPECT_EQ(image->GetByteCount(&count), S_OK);
  EXPECT_EQ(image->GetBytes(&bytes), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(bytes, nullptr);
}

TEST_F(FirmwareImageObjectTest, AFileThatCannotBeReadIsAFileErrorNamingIt) {
  for (const std::string& path : {(dir_ / "missing.bin").string(), dir_.string()}) {
    SCOPED_TRACE(path);
    try {
      OpenFirmwareImage(path);
      ADD_FAILURE() << "opened";
    } catch (const HostFailure& e) {
      EXPECT_EQ(e.Code(), E_INVALIDARG);
      EXPECT_EQ(e.Kind(), qxtools::ExitCode::kFileError);
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

TEST(FirmwareFileName, TheFileTypeIsTheNamesExtensionWithItsDot) {
  struct Case {
    const char* path;
    const char* type;
    bool matchesBin;
  };
  // The type starts at the last dot of the last path component: fw.tar.bin gives .bin, dir.d/fw
  // gives none. A name that merely begins with a dot has no extension, so .bin does not match
  // *.bin, and neither does fw.BIN, as case counts.
  constexpr Case kCases[] = {
      {"fw.bin", ".bin", true},  {"/srv/images/fw.bin", ".bin", true},
      {"fw.BIN", ".BIN", false}, {"fw.tar.bin", ".bin", true},
      {"fw", "", false},         {"dir.d/fw", "", false},
      {".bin", "", false},       {"fw.bin.old", ".old", false},
      {"dir/", "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(qxhost::FileTypeOf(c.path), c.type);
    EXPECT_EQ(qxhost::NameMatchesPattern(c.path, "*.bin"), c.matchesBin);
  }
}

}  // namespace
