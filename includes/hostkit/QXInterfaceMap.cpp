/*
 * Answers COM interface queries from a table of rows, tried in order until one yields a pointer. A
 * row either casts the object and adds a reference, or asks its delegate. IUnknown is settled
 * apart by the first row's cast, so that row needs a cast function.
 */
#include "includes/hostkit/QXInterfaceMap.h"

namespace hostkit {

#include <cstring>

bool IsIUnknownIid(const IID& iid) {
  std::uint32_t words[4];
  std::memcpy(words, &iid, sizeof words);
  return words[0] == 0 && words[1] == 0 && words[3] == 0x46000000u &&
         (words[2] == 0x000000C0u || words[2] == 0x0000C000u);
}

HRESULT QXInternalQueryInterface(void* object, const QXInterfaceMap& map, const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (map.count == 0) return E_NOINTERFACE;
  if (IsIUnknownIid(iid)) {
    IUnknown* primary = map.entries[0].cast(object);
    primary->AddRef();
    *out = primary;
    return S_OK;
  }
  for (std::size_t i = 0; i < map.count; ++i) {
    const QXInterfaceEntry& row = map.entries[i];
    // A row without an IID matches every request.
    if (row.iid != nullptr && *row.iid != iid) continue;
    if (row.delegate != nullptr) {
      const HRESULT hr = row.delegate(object, iid, out, row.arg);
      if (hr == S_OK) return S_OK;
      // A failure is final only for a row that names the IID; after a catch-all row, later rows
      // still get their turn.
      if (hr < 0 && row.iid != nullptr) return hr;
      continue;
    }
    IUnknown* p = row.cast(object);
    p->AddRef();
    *out = p;
    return S_OK;
  }
  return E_NOINTERFACE;
}

}  // namespace hostkit
