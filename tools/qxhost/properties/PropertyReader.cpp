#include "tools/qxhost/properties/PropertyReader.h"

#include <algorithm>
#include <cmath>

#include "hostapi/BStr.h"
#include "includes/hostkit/ComPtr.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/output/TextFormat.h"

namespace qxhost {

std::string TypeName(std::uint32_t type) {
  switch (type) {
    case kPropTypeBool:
      return "bool";
    case kPropTypeInt:
      return "int32";
    case kPropTypeUInt:
      return "uint32";
    case kPropTypeDouble:
      return "double";
    case kPropTypeGuid:
      return "guid";
    case kPropTypeString:
      return "string";
    case kPropTypeTimestamp:
      return "timestamp";
    default:
      return "type " + std::to_string(type);
  }
}

namespace {

// The controller fills a value it has no reading for with the type's placeholder:
// all bits set for an unsigned number, NaN for a double. Neither is a reading.
constexpr ULONG kUnsignedNotProvided = 0xFFFFFFFFu;
constexpr const char kNotProvided[] = "not provided";

void NotProvided(Property& p) {
  p.value = nullptr;
  p.text = kNotProvided;
}

std::string Step(const char* call, std::uint32_t tag) { return std::string(call) + "(" + HexTag(tag) + ")"; }

void ReadValue(ItqSysPropertyBag4* bag, Property& p) {
  switch (p.type) {
    case kPropTypeBool: {
      std::int32_t v = 0;
      Check(bag->GetBool(p.tag, &v), Step("GetBool", p.tag));
      p.value = v != 0;
      p.text = v != 0 ? "true" : "false";
      return;
    }
    case kPropTypeInt: {
      std::int32_t v = 0;
      Check(bag->GetInt(p.tag, &v), Step("GetInt", p.tag));
      p.value = v;
      p.text = std::to_string(v);
      return;
    }
    case kPropTypeUInt: {
      ULONG v = 0;
      Check(bag->GetUInt(p.tag, &v), Step("GetUInt", p.tag));
      if (v == kUnsignedNotProvided) {
        NotProvided(p);
        return;
      }
      p.value = v;
      p.text = std::to_string(v);
      return;
    }
    case kPropTypeDouble: {
      double v = 0;
      Check(bag->GetDouble(p.tag, &v), Step("GetDouble", p.tag));
      if (std::isnan(v)) {
        NotProvided(p);
        return;
      }
      p.text = DoubleText(v);
      if (std::isfinite(v)) {
        p.value = v;
      } else {
        p.value = p.text;
      }
      return;
    }
    case kPropTypeGuid: {
      GUID v{};
      Check(bag->GetGuid(p.tag, &v), Step("GetGuid", p.tag));
      p.text = GuidText(v);
      p.value = p.text;
      return;
    }
    case kPropTypeString: {
      hostapi::BStrHolder v;
      Check(bag->GetString(p.tag, v.put()), Step("GetString", p.tag));
      const std::string utf8 = qx::util::ToUtf8(v.get());
      p.value = utf8;
      p.text = '"' + utf8 + '"';
      return;
    }
    case kPropTypeTimestamp: {
      tqSysAttrTimestampUTC v{};
      Check(bag->GetTimestamp(p.tag, &v), Step("GetTimestamp", p.tag));
      p.text = TimestampText(v);
      p.value = p.text;
      return;
    }
    default:
      p.text = "(no reader for this type)";
      p.value = nullptr;
      return;
  }
}

}  // namespace

Property ReadProperty(ItqSysPropertyBag4* bag, std::uint32_t tag) {
  Property p;
  p.tag = tag;
  ULONG type = 0;
  Check(bag->GetPropertyType(tag, &type), Step("GetPropertyType", tag));
  p.type = type;
  ReadValue(bag, p);
  return p;
}

std::vector<Property> ReadAllProperties(ItqSysPropertyBag4* bag) {
  ComPtr<ItqSysEnumPropertyTag> tags;
  Check(bag->EnumPropertyTags(tags.put()), "EnumPropertyTags");
  std::vector<std::uint32_t> found;
  if (tags) {
    ULONG batch[64];
    for (;;) {
      ULONG fetched = 0;
      const HRESULT hr = Check(tags->Next(64, batch, &fetched), "ItqSysEnumPropertyTag::Next");
      // Never trust a count above what was asked for.
      found.insert(found.end(), batch, batch + std::min<ULONG>(fetched, 64));
      if (hr != S_OK || fetched == 0) break;
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<Property> properties;
  properties.reserve(found.size());
  for (std::uint32_t tag : found) properties.push_back(ReadProperty(bag, tag));
  return properties;
}

}  // namespace qxhost
