/*
 * Turns a signed status code into an HRESULT by scanning a small table for an exact match.
 */
#include "includes/hostkit/TranslateStatus.h"

namespace hostkit {
namespace {

struct Translation {
  std::int32_t code;
  HRESULT hr;
};

constexpr Translation kTranslations[] = {
    {0, S_OK},
    {-26932, E_NOTIMPL},
    {-26934, E_NOTIMPL},
    {-52002, E_NOTIMPL},
    {-26933, E_OUTOFMEMORY},
    {-52000, E_OUTOFMEMORY},
    {-26938, QX_E_FW_BAD_IMAGE},
    {-26940, QX_E_FW_WRONG_STATE},
    {-52005, E_INVALIDARG},
    {-52006, QX_E_ITEM_NOT_EXIST},
    {-52009, QX_E_0383},
    {-52010, QX_E_0383},
    {-52020, QX_E_0383},
    {-52027, QX_E_0382},
};

}  // namespace

HRESULT TranslateStatus(std::int32_t code) {
  for (const Translation& row : kTranslations) {
    if (row.code == code) return row.hr;
  }
  // Positive codes end here too, since 0 is the only row giving S_OK; -52001, for one, has no row.
  return E_FAIL;
}

}  // namespace hostkit
