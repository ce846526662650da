/*
 * Tests the handle that owns a reference to a host's firmware image and turns failed calls into
 * exceptions. A fake image counts its references and returns whatever result a test sets. The
 * tests follow the count through construction, copying and destruction, then check the code and
 * payload raised for a failing call and the error raised when there is no image.
 */
#include "includes/hostkit/BinaryImageHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "includes/hostkit/HResultException.h"

namespace {

using hostkit::BinaryImageHandle;

// A host image that counts its references and answers with chosen results.
class FakeImage final : public ItqSysFirmwareImage {
 public:
  HRESULT QueryInterface(const IID&, void** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  // Does not delete at zero, because the tests keep the image on the stack and read the count
  // after the handle has gone.
  ULONG Release() override { return --references; }
  HRESULT GetByteCount(ULONG* count) override {
    // The output is written only on success, so a caller that ignored a failed result would be
    // left with its own initial value.
    if (countResult >= 0) *count = static_cast<ULONG>(sizeof bytes);
    return countResult;
  }
  HRESULT GetBytes(const std::uint8_t** out) override {
    if (bytesResult >= 0) *out = bytes;
    return bytesResult;
  }

  // Starts at zero rather than the usual one, so the count equals the number of live handles.
  ULONG references = 0;
  HRESULT countResult = S_OK;
  HRESULT bytesResult = S_OK;
  std::uint8_t bytes[12] = {'F', 'i', 'l', 'e', 'C', 'R', 'C', ':', ':', '1', '2', '\n'};
};

TEST(BinaryImageHandleTest, ReadsCountAndBytesWhileHoldingOneReferencePerHandle) {
  FakeImage image;
  {
    BinaryImageHandle handle(&image);
    EXPECT_EQ(image.references, 1u);
    {
      const BinaryImageHandle copy = handle;  // e.g. the update thread's own
      EXPECT_EQ(image.references, 2u);
    }
    // The copy has given back its own reference by now, and the first handle must still be usable.
    EXPECT_EQ(handle.GetByteCount(), 12u);
    EXPECT_EQ(handle.GetBytes(), image.bytes);
    EXPECT_EQ(handle.get(), static_cast<IUnknown*>(&image));
  }
  EXPECT_EQ(image.references, 0u);
}

TEST(BinaryImageHandleTest, FailedCallsRaiseTheirResultNamingTheirFixedLine) {
  struct Case {
    const char* name;
    bool failCount;
    HRESULT result;
    const char* payload;
  };
  static constexpr Case kCases[] = {
      {"byte count", true, E_OUTOFMEMORY,
       R"({"file":"includes/hostkit/BinaryImageHandle","line":79,"component":"qxcntsae"})"},
      {"bytes", false, E_FAIL, R"({"file":"includes/hostkit/BinaryImageHandle","line":91,"component":"qxcntsae"})"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    // A new image for each row leaves the other call at S_OK, so the exception can only come from
    // the call under test.
    FakeImage image;
    (row.failCount ? image.countResult : image.bytesResult) = row.result;
    const BinaryImageHandle handle(&image);
    try {
      if (row.failCount) {
        handle.GetByteCount();
      } else {
        handle.GetBytes();
      }
      ADD_FAILURE() << "no exception";
    } catch (const hostkit::HResultException& e) {
      EXPECT_EQ(e.Code(), row.result);
      EXPECT_STREQ(e.Payload(), row.payload);
    }
  }
}

TEST(BinaryImageHandleTest, MissingImageRaisesPointerErrorInsteadOfCrashing) {
  // Wrapping a null image is allowed, and get() returns null; only the calls that need an image
  // raise E_POINTER.
  const BinaryImageHandle handle(nullptr);
  EXPECT_EQ(handle.get(), nullptr);
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    try {
      if (call == 0)
        handle.GetByteCount();
      else
        handle.GetBytes();
      ADD_FAILURE() << "no exception";
    } catch (const hostkit::HResultException& e) {
      EXPECT_EQ(e.Code(), E_POINTER);
    }
  }
}

}  // namespace
