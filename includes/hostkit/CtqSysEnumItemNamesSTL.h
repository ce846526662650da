// The string-list enumerator handed to the host: each name comes out as a new BSTR.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "hostapi/ItqSysEnumStringList.h"
#include "includes/hostkit/CQXComEnumOnSTL.h"
#include "includes/hostkit/CQXComObject.h"
#include "includes/hostkit/CQXComObjectRootEx.h"
#include "includes/hostkit/ComPtr.h"
#include "qx/util/BStr.h"
#include "qx/util/String.h"

namespace hostkit {

// Copies one wide string of the list into a host string the receiver frees.
struct BStrCopyPolicy {
  template <class Text>
  static HRESULT copy(wchar_t** out, const Text& in) {
    try {
      *out = qx::util::AllocBStrLen(in.data(), static_cast<std::uint32_t>(in.size()));
      return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
      *out = nullptr;
      return E_OUTOFMEMORY;
    } catch (...) {
      *out = nullptr;
      return E_OUTOFMEMORY;
    }
  }
  static void destroy(wchar_t** p) {
    qx::util::FreeBStr(*p);
    *p = nullptr;
  }
};

using ItemNameList = qx::util::Vector<qx::util::WString>;

template <class Collection = ItemNameList>
class CtqSysEnumItemNamesSTL : public CQXComEnumOnSTL<ItqSysEnumStringList, &kIidOf<ItqSysEnumStringList>, wchar_t*,
                                                      BStrCopyPolicy, Collection, CQXComMultiThreadModelNoCS> {
 public:
  // An enumerator over `names`, positioned at the first, owning the list (shared with
  // its clones). Raises std::bad_alloc when it cannot be allocated.
  static ComPtr<ItqSysEnumStringList> Create(Collection names) {
    auto list = std::make_shared<const Collection>(std::move(names));
    CQXComObject<CtqSysEnumItemNamesSTL>* raw = nullptr;
    if (FAILED(CQXComObject<CtqSysEnumItemNamesSTL>::CreateInstance(&raw))) throw std::bad_alloc();
    raw->AddRef();
    ComPtr<ItqSysEnumStringList> held = ComPtr<ItqSysEnumStringList>::Adopt(raw);
    raw->Init(nullptr, std::move(list));
    return held;
  }

 protected:
  CtqSysEnumItemNamesSTL() = default;
  ~CtqSysEnumItemNamesSTL() override = default;
};

}  // namespace hostkit
