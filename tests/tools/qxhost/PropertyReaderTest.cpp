// Reading a real property bag: every type, list elements and tag order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "includes/hostkit/ComPtr.h"
#include "propertybag/CtqDynamicPropertyBag.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/properties/PropertyReader.h"

namespace {

using qxhost::Property;

// Puts typed values into a dynamic property bag through its setters, then compares what the reader
// returns: tag, type name, display text and JSON value. Each test asks NewBag for a bag of its
// own, so no value carries over from one to the next.
ComPtr<ItqSysPropertyBag4> NewBag() {
  CtqDynamicPropertyBagObject* raw = nullptr;
  EXPECT_EQ(CtqDynamicPropertyBagObject::CreateInstance(&raw), S_OK);
  return ComPtr<ItqSysPropertyBag4>::Share(raw);
}

// The values are set out of tag order, 0x01065000 first, so the expected table, which starts at
// 0x01001000, also proves the sorting.
TEST(PropertyReader, ReadsEveryTypeAsTextAndJsonInTagOrder) {
  const ComPtr<ItqSysPropertyBag4> bag = NewBag();
  ASSERT_EQ(bag->SetString(0x01065000, L"CPU Temp"), S_OK);
  ASSERT_EQ(bag->SetDouble(0x01066000, std::numeric_limits<double>::quiet_NaN()), S_OK);
  ASSERT_EQ(bag->SetDouble(0x0102E001, 8192.0), S_OK);
  ASSERT_EQ(bag->SetBool(0x01001000, 1), S_OK);
  ASSERT_EQ(bag->SetInt(0x0102A000, -500), S_OK);
  // 0x00150005 is 21 * 65536 + 5 = 1376261, the decimal form expected below.
  ASSERT_EQ(bag->SetUInt(0x01037000, 0x00150005), S_OK);
  // The GUID is parsed without braces and read back with them.
  ASSERT_EQ(bag->SetGuid(0x01022000, hostapi::ParseGuid("62D12178-F446-44B6-8100-2EC8A1E93861")), S_OK);
  ASSERT_EQ(bag->SetUInt(0x1C017000, 0xFFFFFFFFu), S_OK);

  struct Expected {
    std::uint32_t tag;
    const char* type;
    const char* text;
    nlohmann::json value;
  };
  const Expected expected[] = {
      {0x01001000, "bool", "true", true},
      {0x01022000, "guid", "{62D12178-F446-44B6-8100-2EC8A1E93861}", "{62D12178-F446-44B6-8100-2EC8A1E93861}"},
      {0x0102A000, "int32", "-500", -500},
      {0x0102E001, "double", "8192", 8192.0},
      {0x01037000, "uint32", "1376261", 1376261u},
      {0x01065000, "string", "\"CPU Temp\"", "CPU Temp"},
      // The controller's placeholders for a value it has not: no reading.
      {0x01066000, "double", "not provided", nullptr},
      {0x1C017000, "uint32", "not provided", nullptr},
  };
  const std::vector<Property> read = qxhost::ReadAllProperties(bag.get());
  // Must stop the test on a mismatch, since the loop uses the index into `read` for `expected` as
  // well.
  ASSERT_EQ(read.size(), std::size(expected));
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(read[i].tag, expected[i].tag);
    EXPECT_EQ(qxhost::TypeName(read[i].type), expected[i].type);
    EXPECT_EQ(read[i].text, expected[i].text);
    EXPECT_EQ(read[i].value, expected[i].value);
  }
}

TEST(PropertyReader, AnEmptyBagGivesNoProperties) { EXPECT_TRUE(qxhost::ReadAllProperties(NewBag().get()).empty()); }

TEST(PropertyReader, AnAbsentTagFailsWithTheBagsHResult) {
  try {
    (void)qxhost::ReadProperty(NewBag().get(), 0x01006000);
    // FAIL returns from the test and throws nothing, so the handler below sees only the reader's
    // own exception.
    FAIL() << "no failure";
  } catch (const qxhost::HostFailure& e) {
    EXPECT_TRUE(FAILED(e.Code()));
    EXPECT_EQ(e.Kind(), qxtools::ExitCode::kRefused);
    // The message has to carry the tag as eight hex digits, leading zero included.
    EXPECT_NE(std::string(e.what()).find("0x01006000"), std::string::npos);
  }
}

}  // namespace
