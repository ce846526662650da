// Table-driven QueryInterface: each COM class lists {IID, cast} rows in search order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/IUnknown.h"

namespace hostkit {

struct QXInterfaceEntry {
  const IID* iid;                   // null: a delegating entry consulted for every IID
  IUnknown* (*cast)(void* object);  // plain entry: the interface pointer of the object
  // Delegating entry: 0 ends the search with S_OK, negative (for an entry with an IID)
  // ends it with that result, anything else continues.
  HRESULT (*delegate)(void* object, const IID& iid, void** out, std::uintptr_t arg);
  std::uintptr_t arg;
};

struct QXInterfaceMap {
  const QXInterfaceEntry* entries;
  std::size_t count;

  template <std::size_t N>
  constexpr QXInterfaceMap(const QXInterfaceEntry (&rows)[N]) : entries(rows), count(N) {}
};

template <class Owner, class I>
IUnknown* QXCastTo(void* object) {
  return static_cast<I*>(static_cast<Owner*>(object));
}

// A plain row for interface I of class Owner.
template <class Owner, class I>
constexpr QXInterfaceEntry QXEntry() {
  return QXInterfaceEntry{&kIidOf<I>, &QXCastTo<Owner, I>, nullptr, 0};
}

// True for IUnknown, also when the two Data4 bytes C0 00 arrive swapped.
bool IsIUnknownIid(const IID& iid);

// `object` is the map's owner; the first row's pointer is the object's identity.
HRESULT QXInternalQueryInterface(void* object, const QXInterfaceMap& map, const IID& iid, void** out);

}  // namespace hostkit
