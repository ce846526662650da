/*
 * Checks that an HRESULT is tested by sign: non-negative codes return, while a negative one raises
 * an HResultException with the code, an optional message and a JSON payload naming the raise site.
 * The compile-time half pins which argument types the check accepts. The run-time half goes
 * through the macros and through a direct call.
 */
#include "includes/hostkit/ThrowIfFailed.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "includes/hostkit/HResultException.h"

namespace {

// The specialisation is picked only when the call compiles; otherwise void_t drops it silently and
// this false default remains, so a refused type can be asserted without breaking the build.
template <typename T, typename = void>
struct AcceptsResult : std::false_type {};
template <typename T>
struct AcceptsResult<
    T, std::void_t<decltype(hostkit::ThrowIfFailed(std::declval<T>(), std::declval<const SourceInfo&>(), nullptr))>>
    : std::true_type {};

static_assert(AcceptsResult<HRESULT>::value, "an HRESULT is checked");
static_assert(!AcceptsResult<bool>::value, "a bool is refused");
static_assert(!AcceptsResult<long>::value, "a wider integer is refused");
static_assert(!AcceptsResult<unsigned>::value, "an unsigned integer is refused");
static_assert(!AcceptsResult<std::int64_t>::value, "a 64-bit status is refused");

TEST(ThrowIfFailed, SuccessCodesReturn) {
  constexpr HRESULT kSuccesses[] = {S_OK, S_FALSE, QX_S_DEFAULT_MODE, 0x7FFFFFFF};
  for (HRESULT hr : kSuccesses) {
    SCOPED_TRACE(hr);
    EXPECT_NO_THROW(QX_THROW_IF_FAILED(hr));
  }
}

TEST(ThrowIfFailed, FailureRaisesWithCodeAndRaiseSite) {
  try {
    QX_THROW_IF_FAILED_AT(QX_E_NOT_FOUND, 42);
    FAIL() << "nothing raised";
  } catch (const hostkit::HResultException& e) {
    EXPECT_EQ(e.Code(), QX_E_NOT_FOUND);
    EXPECT_STREQ(e.what(), "");
    EXPECT_STREQ(e.Payload(), R"({"file":"tests/hostkit/ThrowIfFailedTest","line":42,"component":"qxcntsae"})");
  }
}

TEST(ThrowIfFailed, MessageIsStoredAsUtf8) {
  try {
    hostkit::ThrowIfFailed(E_FAIL, SourceInfo{"f", 1, "qxcntsae"}, L"bag r\u00e9fused \u20ac");
    FAIL() << "nothing raised";
  } catch (const hostkit::HResultException& e) {
    EXPECT_EQ(e.Code(), E_FAIL);
    // The literal is split because a hex escape takes every hex digit after it, so the f would
    // join \xA9.
    EXPECT_STREQ(e.what(),
                 "bag r\xC3\xA9"
                 "fused \xE2\x82\xAC");
  }
}

}  // namespace
