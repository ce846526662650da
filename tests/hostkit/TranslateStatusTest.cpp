/*
 * Runs a table of status codes through TranslateStatus and compares each with the HRESULT expected
 * for it. Zero is the only success in the table.
 */
#include "includes/hostkit/TranslateStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(TranslateStatus, MapsExactCodesAndFailsTheRest) {
  struct Case {
    std::int32_t code;
    HRESULT hr;
  };
  // Neighbouring codes differ: -26933 means out of memory while -26932 and -26934 are not
  // implemented, so a range test would not do. Unlisted values, a positive 5 included, become
  // E_FAIL.
  constexpr Case kCases[] = {
      {0, S_OK},
      {-26932, E_NOTIMPL},
      {-26934, E_NOTIMPL},
      {-52002, E_NOTIMPL},
      {-26933, E_OUTOFMEMORY},
      {-52000, E_OUTOFMEMORY},
      {-26938, hostapi::Hr(0x80040387)},
      {-26940, hostapi::Hr(0x80040385)},
      {-52005, E_INVALIDARG},
      {-52006, hostapi::Hr(0x80040375)},
      {-52009, hostapi::Hr(0x80040383)},
      {-52010, hostapi::Hr(0x80040383)},
      {-52020, hostapi::Hr(0x80040383)},
      {-52027, hostapi::Hr(0x80040382)},
      {-52003, E_FAIL},
      {-26937, E_FAIL},
      {-52001, E_FAIL},
      {-26939, E_FAIL},
      {5, E_FAIL},
      {INT32_MIN, E_FAIL},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(hostkit::TranslateStatus(row.code), row.hr);
  }
}

}  // namespace
