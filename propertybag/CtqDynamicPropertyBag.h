// The property bag handed to the host: typed values under 32-bit tags in ascending
// order, modified marks, and an explicit lock for sequences of calls.
#pragma once

#include <memory>
#include <set>

#include "hostapi/ItqSysPropertyBag.h"
#include "includes/hostkit/CQXComObject.h"
#include "includes/hostkit/CQXComObjectRootEx.h"
#include "includes/hostkit/QXInterfaceMap.h"
#include "propertybag/PropertySlot.h"
#include "propertybag/PropertyTable.h"
#include "qx/util/CqxCS.h"

class CtqDynamicPropertyBag : public ItqSysPropertyBag4, public virtual CQXComObjectRootEx<CQXComMultiThreadModelNoCS> {
 public:
  using InterfaceMapOwner = CtqDynamicPropertyBag;
  static hostkit::QXInterfaceMap InterfaceMap() {
    static constexpr hostkit::QXInterfaceEntry kEntries[] = {
        hostkit::QXEntry<CtqDynamicPropertyBag, ItqSysPropertyBag>(),
        hostkit::QXEntry<CtqDynamicPropertyBag, ItqSysPropertyBag2>(),
        hostkit::QXEntry<CtqDynamicPropertyBag, ItqSysPropertyBag3>(),
        hostkit::QXEntry<CtqDynamicPropertyBag, ItqSysPropertyBag4>(),
    };
    return hostkit::QXInterfaceMap(kEntries);
  }

  HRESULT EnumPropertyTags(ItqSysEnumPropertyTag** tags) override;
  HRESULT Exists(ULONG tag) override;
  HRESULT GetPropertyType(ULONG tag, ULONG* type) override;
  HRESULT RemoveProperty(ULONG tag) override;
  HRESULT RemoveAllProperties() override;
  HRESULT SetBool(ULONG tag, std::int32_t value) override;
  HRESULT SetInt(ULONG tag, std::int32_t value) override;
  HRESULT SetUInt(ULONG tag, ULONG value) override;
  HRESULT SetDouble(ULONG tag, double value) override;
  HRESULT SetGuid(ULONG tag, GUID value) override;
  HRESULT SetString(ULONG tag, const wchar_t* value) override;
  HRESULT SetDateTime(ULONG tag, const tqSysDateTime* value) override;
  HRESULT GetBool(ULONG tag, std::int32_t* value) override;
  HRESULT GetInt(ULONG tag, std::int32_t* value) override;
  HRESULT GetUInt(ULONG tag, ULONG* value) override;
  HRESULT GetDouble(ULONG tag, double* value) override;
  HRESULT GetGuid(ULONG tag, GUID* value) override;
  HRESULT GetString(ULONG tag, wchar_t** value) override;
  HRESULT GetDateTime(ULONG tag, tqSysDateTime* value) override;
  HRESULT Clone(ItqSysPropertyBag** copy) override;
  HRESULT ClearModified() override;
  HRESULT EnumModifiedPropertyTags(ItqSysEnumPropertyTag** tags) override;
  HRESULT GetTimestamp(ULONG tag, tqSysAttrTimestampUTC* value) override;
  HRESULT SetTimestamp(ULONG tag, const tqSysAttrTimestampUTC* value) override;
  HRESULT Lock() override;
  HRESULT Unlock() override;
  HRESULT UnmarkModified(ULONG tag, std::int32_t* anyLeft) override;
  HRESULT MarkModified(ULONG tag) override;

  // Replaces the contents of `dest` with those of any bag; stops at the first failure,
  // keeping what was copied so far. The modified marks follow those of `src`.
  static HRESULT CopyFrom(CtqDynamicPropertyBag* dest, ItqSysPropertyBag* src) noexcept;

 protected:
  CtqDynamicPropertyBag() = default;
  virtual ~CtqDynamicPropertyBag() = default;

 private:
  using Tags = std::set<unsigned int>;

  using Values = PropertyTable::Values;

  // The values, for reading; the caller holds the lock.
  const Values& Current() const noexcept;
  // The values, for changing: a table of this bag's own, copied first when another
  // bag shares it. The caller holds the lock. Raises std::bad_alloc.
  PropertyTable& Writable();
  // For a tag present with `type`: marks it and answers S_OK when `same` finds the
  // stored value equal to the one to write, which then needs no write (nor a copy of
  // a shared table). S_FALSE when the value must be written; QX_E_WRONG_TYPE for a
  // tag of another type. The caller holds the lock.
  template <class Same>
  HRESULT MarkIfUnchanged(ULONG tag, ULONG type, Same&& same);
  // Stores the slot `build` makes in `table` under `tag`, which must be absent or
  // hold `type`.
  template <class Build>
  HRESULT Store(PropertyTable& table, ULONG tag, ULONG type, Build&& build);
  template <class T>
  HRESULT Find(ULONG tag, const T** found) const;
  template <class T, class Out>
  HRESULT Read(ULONG tag, Out* out);
  template <class T>
  HRESULT Write(ULONG tag, T value);
  HRESULT ReplaceModified(Tags marks);
  mutable Kodex::CqxCS lock_;
  PropertyTable::Ptr table_;  // null while the bag has never held a value
  Tags modified_;
  ULONG explicitLocks_ = 0;
};

using CtqDynamicPropertyBagObject = CQXComObject<CtqDynamicPropertyBag>;
