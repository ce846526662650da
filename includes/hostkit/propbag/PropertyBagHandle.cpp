/*
 * Turns typed reads and writes into calls on the host's bag and raises an exception when one
 * fails. Set resolves tag and index through ElementTag first; the value type then selects the
 * Store overload, and with it the bag method. GetString and Clone also take over what the bag
 * returns.
 */
#include "includes/hostkit/propbag/PropertyBagHandle.h"

#include <utility>

#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/ThrowIfFailed.h"
#include "qx/util/BStr.h"
#include "qx/util/Utf8.h"

namespace hostkit {

PropertyBagHandle::PropertyBagHandle(ComPtr<ItqSysPropertyBag4> bag) noexcept : bag_(std::move(bag)) {}

ULONG PropertyBagHandle::ElementTag(ULONG base, TagShape shape, ULONG index) {
  // Index 2 on list base 0x0101D000 gives 0x0101D002, while 4095 would exceed the limit.
  const ULONG limit = shape == TagShape::List ? kMaxListIndex : 0;
  if (index > limit) QX_THROW(FailException);
  return base + index;
}

void PropertyBagHandle::Store(ULONG tag, bool value) { QX_THROW_IF_FAILED(bag_->SetBool(tag, value ? 1 : 0)); }

void PropertyBagHandle::Store(ULONG tag, std::int32_t value) { QX_THROW_IF_FAILED(bag_->SetInt(tag, value)); }

void PropertyBagHandle::Store(ULONG tag, std::uint32_t value) { QX_THROW_IF_FAILED(bag_->SetUInt(tag, value)); }

void PropertyBagHandle::Store(ULONG tag, double value) { QX_THROW_IF_FAILED(bag_->SetDouble(tag, value)); }

void PropertyBagHandle::Store(ULONG tag, const GUID& value) { QX_THROW_IF_FAILED(bag_->SetGuid(tag, value)); }

void PropertyBagHandle::Store(ULONG tag, const std::string& value) {
  const std::wstring wide = qx::util::ToWide(value);
  QX_THROW_IF_FAILED(bag_->SetString(tag, wide.c_str()));
}

std::string PropertyBagHandle::GetString(ULONG tag) const {
  wchar_t* raw = nullptr;
  const HRESULT hr = bag_->GetString(tag, &raw);
  // Takes the string over before hr is checked, so the throw below cannot leak it.
  const qx::util::BStrPtr text(raw);
  QX_THROW_IF_FAILED(hr);
  return qx::util::ToUtf8(text.get());
}

ComPtr<ItqSysPropertyBag4> PropertyBagHandle::Clone() const {
  ComPtr<ItqSysPropertyBag> copy;
  QX_THROW_IF_FAILED(bag_->Clone(copy.put()));
  ComPtr<ItqSysPropertyBag4> result;
  // Clone returns the base interface, so the copy is queried for the newer one. A success that
  // still leaves a null pointer counts as a failure here.
  if (!copy || FAILED(copy.As(result)) || !result) QX_THROW(UnexpectedException);
  return result;
}

}  // namespace hostkit
