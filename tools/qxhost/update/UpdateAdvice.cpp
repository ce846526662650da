/*
 * Turns a refused update step and its HRESULT into a sentence telling the person what to do next.
 * The pairs sit in one constant table that the lookup walks from the top, so one HRESULT can carry
 * different advice at Begin and at Update. A pair without a row gives an empty string, and the
 * caller is left with the HRESULT's general sentence.
 */
#include "tools/qxhost/update/UpdateAdvice.h"

namespace qxhost {

namespace {

struct Advice {
  UpdateStep step;
  HRESULT hr;
  const char* sentence;
};

// QX_E_FW_WRONG_STATE, for example, has two rows: at Begin it advises waiting for the other update
// or lock holder, at Update checking the status and running again. If two rows shared a step and
// HRESULT, only the upper one would be found.
constexpr Advice kAdvice[] = {
    {UpdateStep::Begin, QX_E_URI_UNAUTHORIZED,
     "Without the marker file /etc/qxonic/share/config.cdf only root may update the firmware; run qxhost update as "
     "root (for example with sudo)."},
    {UpdateStep::Begin, QX_E_FW_WRONG_STATE,
     "Another firmware update is begun or running, or another program holds the system's action lock (see "
     "`qxhost locks`); wait until it ends and try again."},
    {UpdateStep::Begin, QX_E_FW_WRONG_ITEM,
     "The controller takes only firmware files whose name ends in .bin, in lower case; choose the right file or "
     "rename it."},
    {UpdateStep::Begin, QX_E_FW_BAD_IMAGE,
     "The file is too short or does not start with a FileCRC line, so it is no firmware file; get a fresh copy "
     "(`qxhost check FILE` shows more)."},
    {UpdateStep::Begin, E_FAIL, "An update was already begun on this item; wait until it ends and try again."},
    {UpdateStep::Update, QX_E_FW_BAD_IMAGE,
     "The firmware file is damaged or malformed; get a fresh copy (`qxhost check FILE` names the rule it fails)."},
    {UpdateStep::Update, QX_E_FW_WRONG_ITEM,
     "The firmware file is for another controller model; `qxhost check FILE` shows the model it names."},
    {UpdateStep::Update, QX_E_FW_OLDER_VERSION,
     "The file is older than the installed firmware; pass --force to install it anyway."},
    {UpdateStep::Update, QX_E_FW_NEWER_VERSION,
     "The file needs a newer plug-in (its file format or hardware target is unknown to this one); update the "
     "plug-in first."},
    {UpdateStep::Update, QX_E_FW_WRONG_STATE,
     "The item was not waiting for this update any more; check `qxhost status` and run the update again."},
    {UpdateStep::Update, E_INVALIDARG, "The plug-in did not accept the update token; run the update again."},
};

}  // namespace

std::string UpdateRefusalSentence(UpdateStep step, HRESULT hr) {
  for (const Advice& row : kAdvice) {
    if (row.step == step && row.hr == hr) return row.sentence;
  }
  return "";
}

}  // namespace qxhost
