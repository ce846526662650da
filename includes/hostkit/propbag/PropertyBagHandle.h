// One reference to a property bag with checked, typed operations: every failed
// bag call raises hostkit::HResultException with the bag's HRESULT.
#pragma once

#include <cstdint>
#include <string>

#include "hostapi/ItqSysPropertyBag.h"
#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/propbag/BagTag.h"

namespace hostkit {
namespace detail {
// Keeps the value parameter out of deduction: the tag alone fixes the type.
template <class T>
struct Identity {
  using type = T;
};
}  // namespace detail

class PropertyBagHandle {
 public:
  explicit PropertyBagHandle(ComPtr<ItqSysPropertyBag4> bag) noexcept;
  PropertyBagHandle(const PropertyBagHandle&) = delete;
  PropertyBagHandle& operator=(const PropertyBagHandle&) = delete;

  // Stores `value` under the tag (element `index` of a list tag). A list index
  // above 4094, or any index but 0 for a plain tag, raises FailException before
  // the bag is touched.
  template <class T, TagShape Shape>
  void Set(BagTag<T, Shape> tag, const typename detail::Identity<T>::type& value, ULONG index = 0) {
    Store(ElementTag(tag.base, Shape, index), value);
  }

  // The text stored under `tag`, as UTF-8.
  std::string GetString(ULONG tag) const;
  // An independent copy of the bag, with one reference owned by the caller.
  ComPtr<ItqSysPropertyBag4> Clone() const;

  ItqSysPropertyBag4* Bag() const noexcept { return bag_.get(); }

 protected:
  // Virtual bases are built by the most-derived class only; this keeps the
  // intermediate accessors default-constructible.
  PropertyBagHandle() = default;
  ~PropertyBagHandle() = default;

 private:
  static ULONG ElementTag(ULONG base, TagShape shape, ULONG index);

  void Store(ULONG tag, bool value);
  void Store(ULONG tag, std::int32_t value);
  void Store(ULONG tag, std::uint32_t value);
  void Store(ULONG tag, double value);
  void Store(ULONG tag, const GUID& value);
  void Store(ULONG tag, const std::string& value);

  ComPtr<ItqSysPropertyBag4> bag_;
};

}  // namespace hostkit
