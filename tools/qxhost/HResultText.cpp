/*
 * Turns an HRESULT into a name with a sentence for people, and into hex of fixed width.
 * DescribeHResult searches a constant table and falls back to a generic text that still tells
 * failure from success, so it has an answer for any value. HexOf keeps the exact number available
 * when the table has no name for it.
 */
#include "tools/qxhost/HResultText.h"

#include <cstdio>

namespace qxhost {

namespace {

// The text holds pointers to string literals, so a returned HResultText stays valid for the whole
// run and nobody frees it.
struct Row {
  HRESULT hr;
  HResultText text;
};

// Searched from the top and the first match wins, so a second row for the same code would never be
// reached.
constexpr Row kRows[] = {
    {S_OK, {"S_OK", "The call succeeded."}},
    {S_FALSE, {"S_FALSE", "The call succeeded with an empty or partial result."}},
    {QX_S_DEFAULT_MODE, {"QX_S_DEFAULT_MODE", "The call succeeded after falling back to the default mode."}},
    {E_NOTIMPL, {"E_NOTIMPL", "The plug-in does not support this request."}},
    {E_NOINTERFACE, {"E_NOINTERFACE", "The object does not offer the requested interface."}},
    {E_POINTER, {"E_POINTER", "A required pointer argument was null."}},
    {E_FAIL, {"E_FAIL", "The operation failed."}},
    {E_UNEXPECTED, {"E_UNEXPECTED", "The call came at a time the object did not expect it."}},
    {E_OUTOFMEMORY, {"E_OUTOFMEMORY", "The plug-in ran out of memory."}},
    {E_INVALIDARG, {"E_INVALIDARG", "An argument was not valid."}},
    {QX_E_WRONG_TYPE, {"QX_E_WRONG_TYPE", "The property has a different type."}},
    {QX_E_NOT_FOUND, {"QX_E_NOT_FOUND", "None of the requested properties exists."}},
    {QX_E_ITEM_NOT_EXIST, {"QX_E_ITEM_NOT_EXIST", "No item of that name exists."}},
    {QX_E_INVALID_MODE, {"QX_E_INVALID_MODE", "The item does not accept that mode."}},
    {QX_E_REFRESH_PENDING, {"QX_E_REFRESH_PENDING", "The values are being refreshed; ask again after the notification."}},
    {QX_E_URI_UNAUTHORIZED, {"QX_E_URI_UNAUTHORIZED", "The caller is not allowed to do this."}},
    {QX_E_FW_WRONG_STATE, {"QX_E_FW_WRONG_STATE", "The firmware update is not in a state that allows this."}},
    {QX_E_FW_WRONG_ITEM, {"QX_E_FW_WRONG_ITEM", "The firmware file does not fit this item."}},
    {QX_E_FW_BAD_IMAGE, {"QX_E_FW_BAD_IMAGE", "The firmware image is damaged or not a firmware file."}},
    {QX_E_FW_BAD_VERSION, {"QX_E_FW_BAD_VERSION", "The firmware version is not valid."}},
    {QX_E_FW_OLDER_VERSION, {"QX_E_FW_OLDER_VERSION", "The firmware is older than the installed one."}},
    {QX_E_FW_NEWER_VERSION, {"QX_E_FW_NEWER_VERSION", "The firmware is newer than this item accepts."}},
};

}  // namespace

HResultText DescribeHResult(HRESULT hr) {
  for (const Row& row : kRows) {
    if (row.hr == hr) return row.text;
  }
  // FAILED looks at the sign, so an unlisted code with the top bit set gets the failure text and
  // any other the success text.
  return FAILED(hr) ? HResultText{"unknown failure", "The plug-in reported a failure this tool has no name for."}
                    : HResultText{"unknown success", "The plug-in reported a success this tool has no name for."};
}

std::string HexOf(HRESULT hr) {
  // The result takes 11 bytes: "0x", eight digits and the terminator.
  char text[16];
  // The cast gives %X the unsigned type it expects and shows a negative code as its bit pattern:
  // -2147467259 prints as 0x80004005.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace qxhost
