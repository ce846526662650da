// The values of a bag and the memory they live in. A clone shares its source's table
// and the two copy it only when one of them changes a value, so a clone costs a
// reference, and a refresh that writes the values already there copies nothing.
#pragma once

#include <atomic>
#include <map>
#include <memory_resource>

#include <boost/intrusive_ptr.hpp>

#include "hostapi/HostTypes.h"
#include "propertybag/BagMemory.h"
#include "propertybag/PropertySlot.h"

class PropertyTable {
 public:
  using Values = std::pmr::map<ULONG, PropertySlot>;
  using Ptr = boost::intrusive_ptr<PropertyTable>;

  PropertyTable() = default;
  PropertyTable(const PropertyTable&) = delete;
  PropertyTable& operator=(const PropertyTable&) = delete;

  // A new, unshared table holding copies of the values of `source`. Raises std::bad_alloc.
  static Ptr CopyOf(const PropertyTable& source);

  // Whether another bag holds this table too. Owners are added only through a bag
  // that holds the table, under that bag's lock, so "not shared" stays so for as long
  // as the asking bag holds its lock. The acquire pairs with the release of the last
  // other owner: its reads are all done before this table is changed.
  bool Shared() const noexcept { return owners_.load(std::memory_order_acquire) > 1; }

  BagMemory memory;  // before values: it outlives them
  Values values{&memory};

  friend void intrusive_ptr_add_ref(PropertyTable* table) noexcept {
    table->owners_.fetch_add(1, std::memory_order_relaxed);
  }
  friend void intrusive_ptr_release(PropertyTable* table) noexcept {
    if (table->owners_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete table;
  }

 private:
  std::atomic<unsigned> owners_{0};
};
