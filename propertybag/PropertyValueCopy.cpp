/*
 * Deep-copies stored values, one at a time or a whole map. CopyPropertyValue picks the C++ type
 * from the type code, and the helper it calls then confirms that the object really has that class
 * before reading it. A mismatch or an unknown code gives null, which CopyValues turns into E_FAIL.
 * Strings take a path of their own because each value frees its host string, so two values must
 * never share one pointer.
 */
#include "propertybag/PropertyValueCopy.h"

#include <typeinfo>
#include <utility>

#include "hostapi/ItqSysPropertyBag.h"
#include "propertybag/CtqTemplatePropertyValue.h"
#include "propertybag/PropertyTypeCode.h"
#include "qx/util/BStr.h"

namespace {

// The exact-class check, cheaper than a dynamic_cast walk: the bag only ever stores
// the exact template classes.
template <class T>
const CtqTemplatePropertyValue<T>* ExactlyAs(const CtqPropertyValue& value) noexcept {
  // typeid on the reference looks at the object's dynamic type, which is what makes the
  // static_cast below valid.
  if (typeid(value) != typeid(CtqTemplatePropertyValue<T>)) return nullptr;
  return static_cast<const CtqTemplatePropertyValue<T>*>(&value);
}

template <class T>
std::unique_ptr<CtqPropertyValue> CopyAs(const CtqPropertyValue& value) {
  const auto* typed = ExactlyAs<T>(value);
  if (typed == nullptr) return nullptr;
  return std::make_unique<CtqTemplatePropertyValue<T>>(kPropertyTypeCodeOf<T>, typed->Value());
}

std::unique_ptr<CtqPropertyValue> CopyString(const CtqPropertyValue& value) {
  const auto* typed = ExactlyAs<CqxBStr>(value);
  if (typed == nullptr) return nullptr;
  const CqxBStr stored = typed->Value();
  qx::util::BStrPtr text;
  // A null string stays null instead of becoming an empty one. The stored length is used, so null
  // characters inside the text are copied too.
  if (stored != nullptr) text.reset(qx::util::AllocBStrLen(stored, qx::util::BStrLength(stored)));
  // `text` still owns the string here, so it is freed if creating the value throws.
  auto copy = std::make_unique<CtqTemplatePropertyValue<CqxBStr>>(kPropTypeString, text.get());
  text.release();  // now owned by `copy`
  return copy;
}

}  // namespace

std::unique_ptr<CtqPropertyValue> CopyPropertyValue(const CtqPropertyValue& value) {
  switch (value.Type()) {
    case kPropTypeBool: return CopyAs<bool>(value);
    case kPropTypeInt: return CopyAs<int>(value);
    case kPropTypeUInt: return CopyAs<unsigned int>(value);
    case kPropTypeDouble: return CopyAs<double>(value);
    case kPropTypeGuid: return CopyAs<_GUID>(value);
    case kPropTypeString: return CopyString(value);
    case kPropTypeTimestamp: return CopyAs<tqSysAttrTimestampUTC>(value);
    default: return nullptr;
  }
}

HRESULT CopyValues(const std::map<ULONG, std::unique_ptr<CtqPropertyValue>>& source,
                   std::map<ULONG, std::unique_ptr<CtqPropertyValue>>& target) {
  for (const auto& [tag, value] : source) {
    auto copy = CopyPropertyValue(*value);
    if (copy == nullptr) return E_FAIL;
    // Ascending source order: each entry goes at the end, without a search.
    target.emplace_hint(target.end(), tag, std::move(copy));
  }
  return S_OK;
}
