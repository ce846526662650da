/*
 * Turns an HRESULT into a name and a sentence of advice by searching a constant table from top to
 * bottom. A code without a row falls back to one of two generic texts, chosen by whether it is a
 * failure, so a caller gets text for whatever value comes in. The texts are string literals: the
 * pointers handed out stay valid for the whole run and nobody frees them.
 */
#include "tools/common/HResultText.h"

namespace qxtools {

namespace {

// A plain aggregate without constructors, which lets the table below be constexpr and need no
// set-up at run time.
struct Row {
  HRESULT hr;
  HResultText text;
};

// The search stops at the first row with the code, so a second row for the same value would never
// be shown. Otherwise the order of rows has no effect.
constexpr Row kRows[] = {
    {S_OK, {"S_OK", "The call succeeded."}},
    {S_FALSE, {"S_FALSE", "The call succeeded with an empty or partial result."}},
    {QX_S_DEFAULT_MODE, {"QX_S_DEFAULT_MODE", "The item did not accept the mode and ran the default mode 0 instead."}},
    {E_NOTIMPL,
     {"E_NOTIMPL", "The plug-in or the controller does not support this request; there is nothing to retry."}},
    {E_NOINTERFACE,
     {"E_NOINTERFACE",
      "The plug-in does not offer the interface this command needs; check that --plugin names the "
      "controller plug-in."}},
    {E_POINTER, {"E_POINTER", "A required pointer argument was null; this is a fault in the host, please report it."}},
    {E_FAIL,
     {"E_FAIL",
      "The operation failed inside the plug-in or the controller driver; check the controller and try again."}},
    {E_UNEXPECTED,
     {"E_UNEXPECTED",
      "The plug-in was in a state it did not expect; run the command again, and report it if it "
      "persists."}},
    {E_OUTOFMEMORY, {"E_OUTOFMEMORY", "The plug-in ran out of memory; free memory and try again."}},
    {E_INVALIDARG,
     {"E_INVALIDARG",
      "An argument was not valid (for a firmware update: the token does not match); check the "
      "arguments and begin again."}},
    {QX_E_WRONG_TYPE, {"QX_E_WRONG_TYPE", "The property holds a value of another type than the one asked for."}},
    {QX_E_NOT_FOUND,
     {"QX_E_NOT_FOUND", "None of the requested properties exists on the item; check the tags with `qxhost props`."}},
    {QX_E_ITEM_NOT_EXIST, {"QX_E_ITEM_NOT_EXIST", "No item of that name exists; list the items with `qxhost items`."}},
    {QX_E_INVALID_MODE, {"QX_E_INVALID_MODE", "The item does not accept that mode; try mode 0."}},
    {QX_E_REFRESH_PENDING,
     {"QX_E_REFRESH_PENDING", "The values are being refreshed in the background; ask again in a moment."}},
    {QX_E_URI_UNAUTHORIZED,
     {"QX_E_URI_UNAUTHORIZED", "The caller lacks the rights for this operation; run it as an administrator."}},
    {QX_E_0382, {"QX_E_0382", "The platform layer refused the operation; check the controller service and try again."}},
    {QX_E_0383,
     {"QX_E_0383",
      "The platform layer could not complete the operation; check the controller service and "
      "try again."}},
    {QX_E_FW_WRONG_STATE,
     {"QX_E_FW_WRONG_STATE",
      "The item's firmware update is not in a state that allows this; check `qxhost status` and "
      "wait for a running update to end."}},
    {QX_E_FW_WRONG_ITEM,
     {"QX_E_FW_WRONG_ITEM", "The firmware file is not meant for this controller model; use the file for this model."}},
    {QX_E_FW_BAD_IMAGE,
     {"QX_E_FW_BAD_IMAGE", "The firmware file is damaged or not a firmware file; get a fresh copy of the file."}},
    {QX_E_FW_BAD_VERSION,
     {"QX_E_FW_BAD_VERSION", "The firmware file carries a version that is not valid; get a correct file."}},
    {QX_E_FW_OLDER_VERSION,
     {"QX_E_FW_OLDER_VERSION", "The firmware file is older than the installed firmware; force the update to go back."}},
    {QX_E_FW_NEWER_VERSION,
     {"QX_E_FW_NEWER_VERSION", "The firmware file needs newer software than this plug-in; update the plug-in first."}},
};

}  // namespace

// Returns a copy of the row's two pointers, not of the texts, so a call allocates nothing.
HResultText DescribeHResult(HRESULT hr) {
  for (const Row& row : kRows) {
    // Compares the whole code rather than its severity; that is how S_FALSE gets a different text
    // from S_OK although both are successes.
    if (row.hr == hr) return row.text;
  }
  // FAILED looks at the sign bit alone: an unlisted code with the top bit set becomes "unknown
  // failure", any other "unknown success". Neither text contains the number, so the caller has to
  // print the code itself.
  return FAILED(hr) ? HResultText{"unknown failure",
                                  "The plug-in reported a failure this tool has no name for; report the code."}
                    : HResultText{"unknown success", "The plug-in reported a success this tool has no name for."};
}

}  // namespace qxtools
