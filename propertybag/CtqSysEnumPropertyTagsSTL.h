// The tag enumerator handed out by property bags: a snapshot of tags in ascending order.
#pragma once

#include <set>

#include "hostapi/ItqSysEnumPropertyTag.h"
#include "includes/hostkit/CQXComEnumOnSTL.h"

struct PropertyTagCopy {
  static HRESULT copy(ULONG* out, const unsigned int& in) noexcept {
    *out = in;
    return S_OK;
  }
  static void destroy(ULONG*) noexcept {}
};

template <class Collection>
class CtqSysEnumPropertyTagsSTL : public CQXComEnumOnSTL<ItqSysEnumPropertyTag, &kIidOf<ItqSysEnumPropertyTag>, ULONG,
                                                         PropertyTagCopy, Collection, CQXComMultiThreadModelNoCS> {
 protected:
  CtqSysEnumPropertyTagsSTL() = default;
  ~CtqSysEnumPropertyTagsSTL() override = default;
};

using CtqSysEnumPropertyTags = CtqSysEnumPropertyTagsSTL<std::set<unsigned int>>;
