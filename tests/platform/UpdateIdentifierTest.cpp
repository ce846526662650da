/*
 * Tests the time-based 16-byte identifiers used for updates, together with the sources of their
 * parts. The layout, text form and ordering are checked on identifiers built by hand and on new
 * ones. The node part is traced from the interface addresses, which are checked for their own
 * format. The last test covers the setting for the lifetime of the adapter cache.
 */
#include "source/features/firmware/UpdateIdentifier.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/support/TempDir.h"

namespace {

using nQxControllerSysApiExpert_16_2::IdentifierText;
using nQxControllerSysApiExpert_16_2::NewIdentifier;
using nQxControllerSysApiExpert_16_2::NodeFromAddresses;
using nQxControllerSysApiExpert_16_2::ReadAdapterCacheTimeoutSeconds;
using nQxControllerSysApiExpert_16_2::ReadAdapterHardwareAddresses;
using nQxControllerSysApiExpert_16_2::UpdateIdentifier;

// Rebuilds the 60-bit time from its three little-endian fields: bytes 0 to 3 are the low 32 bits,
// bytes 4 and 5 the next 16, and bytes 6 and 7 the top 12 once the version nibble is masked off.
// Bytes 00 11 22 33 at the front give 0x33221100.
std::uint64_t TimestampOf(const UpdateIdentifier& id) {
  std::uint64_t t = 0;
  for (int i = 3; i >= 0; --i) t = (t << 8) | id[static_cast<std::size_t>(i)];
  t |= static_cast<std::uint64_t>(id[4] | (id[5] << 8)) << 32;
  t |= static_cast<std::uint64_t>((id[6] | (id[7] << 8)) & 0x0FFF) << 48;
  return t;
}

TEST(UpdateIdentifierTest, HasTheTimeBasedLayoutVersionOneAndVariantTen) {
  const UpdateIdentifier id = NewIdentifier();
  // Bytes 6 and 7 form a little-endian field, so its top nibble, the version, sits in the second
  // of them.
  EXPECT_EQ(id[7] >> 4, 1) << "version nibble";
  EXPECT_EQ(id[8] & 0xC0, 0x80) << "variant bits";
}

TEST(UpdateIdentifierTest, IdentifiersInARowDifferAndTheirTimeMovesForward) {
  UpdateIdentifier previous = NewIdentifier();
  for (int i = 0; i < 1000; ++i) {
    const UpdateIdentifier next = NewIdentifier();
    ASSERT_NE(next, previous);
    // Strictly greater: identifiers made within one clock tick still need different times, since
    // their remaining bytes are equal.
    ASSERT_GT(TimestampOf(next), TimestampOf(previous));
    // One process, one clock sequence and one node.
    ASSERT_TRUE(std::equal(next.begin() + 8, next.end(), previous.begin() + 8));
    previous = next;
  }
}

TEST(UpdateIdentifierTest, TextPutsTheBytesInFieldOrderWithUpperCaseDigits) {
  const UpdateIdentifier id = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xff};
  // The first three groups print their bytes in reverse because they are little-endian numbers;
  // the last eight bytes print in stored order.
  EXPECT_EQ(IdentifierText(id), "{33221100-5544-7766-8899-AABBCCDDEEFF}");
}

TEST(UpdateIdentifierTest, TextOfANewIdentifierIs38CharactersInBraces) {
  const std::string text = IdentifierText(NewIdentifier());
  ASSERT_EQ(text.size(), 38u);
  EXPECT_EQ(text.front(), '{');
  EXPECT_EQ(text.back(), '}');
  for (std::size_t i = 1; i < 37; ++i) {
    SCOPED_TRACE(i);
    // Groups of 8, 4, 4, 4 and 12 digits follow the brace, so the dashes fall at 1 + 8 = 9 and
    // then at every fifth position up to 24.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      EXPECT_EQ(text[i], '-');
    } else {
      EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[i])) &&
                  !std::islower(static_cast<unsigned char>(text[i])));
    }
  }
  // Index 15 is the first digit of the third group, which is the high nibble of byte 7.
  EXPECT_EQ(text[15], '1') << "version digit";
}

TEST(UpdateIdentifierTest, NodeComesFromTheFirstNonZeroAddress) {
  struct Case {
    const char* name;
    std::vector<std::string> addresses;
    bool found;
    std::array<std::uint8_t, 6> node;
  };
  // Only the first address that is not all zeros is tried. If it cannot be read the search fails,
  // even with a good address behind it, and a text shorter or longer than six bytes is refused
  // too.
  const Case kCases[] = {
      {"first non-zero wins",
       {"00:00:00:00:00:00", "0a:1b:2c:3d:4e:5f", "11:22:33:44:55:66"},
       true,
       {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}},
      {"upper-case digits read too", {"AA:BB:CC:DD:EE:FF"}, true, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
      {"only zeros", {"00:00:00:00:00:00"}, false, {}},
      {"no interfaces", {}, false, {}},
      {"first non-zero does not read", {"zz:11:22:33:44:55", "11:22:33:44:55:66"}, false, {}},
      {"too short", {"11:22:33:44:55"}, false, {}},
      {"trailing text", {"11:22:33:44:55:66:77"}, false, {}},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    std::array<std::uint8_t, 6> node{};
    EXPECT_EQ(NodeFromAddresses(row.addresses, node), row.found);
    // The array is compared only on success; its contents after a failure are not part of the
    // contract.
    if (row.found) {
      EXPECT_EQ(node, row.node);
    }
  }
}

TEST(UpdateIdentifierTest, InterfaceAddressesAreWrittenAsSixLowerCaseBytes) {
  // The list depends on the machine and may be empty, in which case the loop checks nothing.
  for (const std::string& address : ReadAdapterHardwareAddresses()) {
    SCOPED_TRACE(address);
    ASSERT_EQ(address.size(), 17u);
    for (std::size_t i = 0; i < address.size(); ++i) {
      // Six pairs and five colons make 17 characters, with a colon at 2, 5, 8, 11 and 14.
      if (i % 3 == 2) {
        EXPECT_EQ(address[i], ':');
      } else {
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(address[i])) &&
                    !std::isupper(static_cast<unsigned char>(address[i])));
      }
    }
  }
}

// The node of a new identifier is this machine's first real interface, or a
// random one with the multicast bit set when it has none.
TEST(UpdateIdentifierTest, NodeIsTheMachinesAddressOrMarkedRandom) {
  const UpdateIdentifier id = NewIdentifier();
  std::array<std::uint8_t, 6> expected{};
  if (NodeFromAddresses(ReadAdapterHardwareAddresses(), expected)) {
    // The node fills bytes 10 to 15, the last six of the identifier.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), id.begin() + 10));
  } else {
    EXPECT_NE(id[10] & 0x80, 0);
  }
}

// Gives each test a folder of its own, so a settings file written by one cannot be read by
// another.
class SettingsFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) const { return folder_.Write("plexo.ini", text); }
  qxtest::TempDir folder_{"qxplexo"};
};

TEST_F(SettingsFile, CacheLifetimeComesFromTheSharedSectionWithTenAsDefault) {
  struct Case {
    const char* name;
    const char* text;
    std::uint32_t seconds;
  };
  // Zero is a valid lifetime and must not be taken for a missing value. A negative number falls
  // back to 10 instead of wrapping round to a huge unsigned one.
  static constexpr Case kCases[] = {
      {"value set", "[Shared]\nLocalAdapterCacheTimeoutSeconds=25\n", 25},
      {"zero", "[Shared]\nLocalAdapterCacheTimeoutSeconds=0\n", 0},
      {"other section", "[Other]\nLocalAdapterCacheTimeoutSeconds=25\n", 10},
      {"other key", "[Shared]\nSomethingElse=25\n", 10},
      {"not a number", "[Shared]\nLocalAdapterCacheTimeoutSeconds=soon\n", 10},
      {"negative", "[Shared]\nLocalAdapterCacheTimeoutSeconds=-5\n", 10},
      {"empty file", "", 10},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReadAdapterCacheTimeoutSeconds(Write(row.text)), row.seconds);
  }
  EXPECT_EQ(ReadAdapterCacheTimeoutSeconds(folder_.Path("missing.ini")), 10u);
}

}  // namespace
